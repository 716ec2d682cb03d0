#pragma once
// The level's navigation mesh for the bots: built on the server from the map's ground and
// obstacles when the battle's scene starts, installed as the world's navigation query, with the
// crowd that steers every bot. The crowd proposes velocities only; each bot hands its velocity
// to its own motor, so collisions stay the motor's.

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

  BotNavigation() = default;
  BotNavigation(const BotNavigation& o)
      : Component(o), Geometry(o.Geometry), Settings(o.Settings), MaxAgents(o.MaxAgents) {}

  // Builds the mesh (or takes it from the process's mesh cache, see NavMeshCache) and its crowd
  // and installs the mesh as the world's query; false (the world keeps its query) when the
  // geometry gives no mesh.
  bool build();
  NavCrowd* crowd() const { return crowd_.get(); }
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
  bool cached_ = false;
};

}  // namespace valkor
