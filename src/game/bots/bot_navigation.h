#pragma once
// The level's navigation mesh for the bots: built on the server from the map's ground and
// obstacles when the battle's scene starts, installed as the world's navigation query, with the
// crowd that steers every bot. The crowd proposes velocities only; each bot hands its velocity
// to its own motor, so collisions stay the motor's.

#include <cstdint>
#include <memory>

#include "engine/engine.h"
#include "engine/navmesh.h"

namespace valkor {

class BotNavigation : public Component {
  VALKOR_COMPONENT(BotNavigation, Component)

 public:
  NavGeometry Geometry;
  NavMeshSettings Settings;
  int MaxAgents = 128;
  // Steering steps of the crowd per second, each covering the time since the last; between steps
  // the bots walk at the velocity of the last one. Ten a second is more often than a bot decides
  // (AIUpdateRate) and a fraction of the cost of steering every frame. 0 or less steers every
  // frame.
  float CrowdUpdateRate = 10;

  BotNavigation() = default;
  BotNavigation(const BotNavigation& o)
      : Component(o), Geometry(o.Geometry), Settings(o.Settings), MaxAgents(o.MaxAgents),
        CrowdUpdateRate(o.CrowdUpdateRate) {}

  // Builds the mesh (or takes it from the process's mesh cache, see NavMeshCache) and its crowd
  // and installs the mesh as the world's query; false (the world keeps its query) when the
  // geometry gives no mesh.
  bool build();
  NavCrowd* crowd() const { return crowd_.get(); }
  // Changes with every crowd build() installs: an agent index kept from an earlier crowd means
  // nothing in a new one, even one that happens to lie at the same address.
  uint64_t crowdBuilds() const { return crowdBuilds_; }
  // True when the crowd's next steering step comes within `seconds` (always when it steers every
  // frame): what the crowd is told of its agents before then is what that step uses.
  bool stepDueWithin(double seconds) const;
  const RecastNavMesh* mesh() const { return mesh_.get(); }
  // How long the last build() took to obtain its mesh, and whether the mesh came from the cache.
  double buildMilliseconds() const { return buildMs_; }
  bool meshFromCache() const { return cached_; }

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  std::shared_ptr<RecastNavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  double buildMs_ = 0;
  double unsteered_ = 0;  // seconds since the crowd's last steering step
  uint64_t crowdBuilds_ = 0;
  bool cached_ = false;
};

}  // namespace valkor
