/*
 * Builds the navigation mesh with its crowd on the server and steps the crowd at a limited rate.
 * build() prepares both in local variables and installs them only when both are usable, so a
 * failed build leaves the earlier mesh, crowd and query in place. onFrame gathers frame time in
 * unsteered_ until a step is due, then hands the crowd the whole sum.
 */
#include "game/bots/bot_navigation.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "engine/frame_costs.h"
#include "engine/navmesh_cache.h"
#include "net/network_manager.h"

namespace valkor {

namespace {

// The world's query answered by a mesh the navigation component shares.
class SharedMeshQuery final : public NavMeshQuery {
 public:
  explicit SharedMeshQuery(std::shared_ptr<RecastNavMesh> mesh) : mesh_(std::move(mesh)) {}
  bool samplePosition(vec3 position, float maxDistance, vec3& result) const override {
    return mesh_->samplePosition(position, maxDistance, result);
  }
  bool path(vec3 from, vec3 to, std::vector<vec3>& corners) const override { return mesh_->path(from, to, corners); }

 private:
  // Shared, so the query the world holds keeps its mesh alive even after the component moves on to
  // another.
  std::shared_ptr<RecastNavMesh> mesh_;
};

}  // namespace

bool BotNavigation::build() {
  auto mesh = std::make_shared<RecastNavMesh>();
  std::string error;
  auto start = std::chrono::steady_clock::now();
  NavMeshCache::Source from = NavMeshCache::Source::Built;
  // Empty geometry skips the cache and leaves error empty, which the warning reports as "no
  // geometry".
  if (Geometry.empty() || !NavMeshCache::shared().obtain(Geometry, Settings, *mesh, error, &from)) {
    world().log().warning(fmt::format("navigation mesh not built: {}", error.empty() ? "no geometry" : error));
    return false;
  }
  buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cached_ = from != NavMeshCache::Source::Built;
  auto crowd = std::make_unique<NavCrowd>(*mesh, MaxAgents > 0 ? MaxAgents : 128);
  if (!crowd->ready()) {
    world().log().warning("navigation mesh not built: the crowd refused it");
    return false;
  }
  // The old crowd was made on the old mesh, so it goes before mesh_ lets go of that mesh.
  crowd_.reset();
  unsteered_ = 0;
  mesh_ = std::move(mesh);
  crowd_ = std::move(crowd);
  ++crowdBuilds_;
  setNavMeshQuery(world(), std::make_unique<SharedMeshQuery>(mesh_));
  const char* how = from == NavMeshCache::Source::Built    ? "built"
                    : from == NavMeshCache::Source::Memory ? "taken from memory"
                                                           : "loaded from the cache";
  world().log().info(fmt::format("navigation mesh {} in {:.0f} ms ({} polygons)", how, buildMs_, mesh_->polygonCount()));
  return true;
}

void BotNavigation::onStart() {
  // Only the server moves bots; clients keep the straight-line query.
  NetworkManager* n = NetworkManager::find(world());
  if (n && n->isServer()) build();
}

// At 10 steps a second a step is due after 0.1 s, which frames of 1/60 s reach on the sixth.
bool BotNavigation::stepDueWithin(double seconds) const {
  if (!(CrowdUpdateRate > 0) || !std::isfinite(CrowdUpdateRate)) return true;
  // Give or take the rounding of the frames' times.
  return unsteered_ + seconds >= 1.0 / CrowdUpdateRate - 1e-6;
}

void BotNavigation::onFrame() {
  FrameCostScope cost(FramePart::Navigation);
  if (!crowd_) return;
  double dt = world().time().deltaTime;
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // Asked before dt is added, because stepDueWithin adds it itself; the other order would count
  // this frame twice.
  bool due = stepDueWithin(dt);
  unsteered_ += dt;
  if (!due) return;
  crowd_->update(static_cast<float>(unsteered_));
  unsteered_ = 0;
}

void BotNavigation::onDestroy() {
  // Without a mesh this component installed no query, so the world's query is left alone.
  if (!mesh_) return;
  crowd_.reset();
  setNavMeshQuery(world(), nullptr);
}

}  // namespace valkor
