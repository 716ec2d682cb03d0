#pragma once
// A navigation mesh built from triangle geometry (Recast) and queried for positions and paths
// (Detour), with a crowd that steers agents along their paths around each other (Detour's crowd).
//
// The crowd only proposes velocities: the caller moves its objects (a character's motor, with its
// collisions) and reports where they ended up, so the crowd never moves a transform itself.
//
// Coordinates are the world's (y up). Building is the slow part, done once per map; the mesh can
// be saved as bytes and loaded again, so a map that did not change need not be built twice.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/navigation.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace valkor {

// Triangles that the agents may walk on (and the solids standing on them).
struct NavGeometry {
  std::vector<float> vertices;  // x y z per vertex
  std::vector<int> triangles;   // three vertex indices per triangle, counter-clockwise seen from above

  // A horizontal square of half size `halfSize` around `centre`, facing up.
  void addGround(vec3 centre, float halfSize);
  // An axis-aligned box given by its centre and its full size.
  void addBox(vec3 centre, vec3 size);
  bool empty() const { return triangles.empty(); }
};

struct NavMeshSettings {
  float cellSize = 0.5f;     // horizontal voxel size, metres
  float cellHeight = 0.2f;   // vertical voxel size, metres
  float agentHeight = 2.0f;  // the tallest agent
  float agentRadius = 0.4f;  // the widest agent; the mesh keeps this far from walls
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.f;  // degrees
  float maxEdgeLength = 12.f;  // metres; 0 for no limit
};

class RecastNavMesh final : public NavMeshQuery {
 public:
  RecastNavMesh();
  ~RecastNavMesh() override;
  RecastNavMesh(const RecastNavMesh&) = delete;
  RecastNavMesh& operator=(const RecastNavMesh&) = delete;

  // Builds the mesh; false with `error` set when the geometry gives no walkable surface or Recast
  // or Detour refuse it. A failed build leaves the previous mesh in place.
  bool build(const NavGeometry& geometry, const NavMeshSettings& settings, std::string& error);
  // The built mesh as bytes (empty when nothing is built), and a mesh loaded from such bytes; a
  // load that fails leaves the previous mesh and returns false.
  std::vector<uint8_t> save() const;
  bool load(const std::vector<uint8_t>& bytes, std::string& error);
  bool ready() const { return query_ != nullptr; }
  int polygonCount() const;

  bool samplePosition(vec3 position, float maxDistance, vec3& result) const override;
  bool path(vec3 from, vec3 to, std::vector<vec3>& corners) const override;

  dtNavMesh* detourMesh() const { return mesh_; }

 private:
  bool adopt(uint8_t* data, int size, std::string& error);
  void release();

  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  std::vector<uint8_t> bytes_;
};

// Agents on one mesh, steered by Detour's crowd. Indices returned by add() stay valid until
// remove(). Detour's crowd has no avoidance priority; callers that carry one keep it themselves.
class NavCrowd {
 public:
  struct AgentSettings {
    float radius = 0.4f;
    float height = 2.0f;
    float maxSpeed = 3.5f;
    float maxAcceleration = 8.f;
  };

  NavCrowd(const RecastNavMesh& mesh, int maxAgents);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  bool ready() const { return crowd_ != nullptr; }
  // -1 when the crowd is full or the position is not on the mesh.
  int add(vec3 position, const AgentSettings& settings);
  void remove(int agent);
  // Asks the agent to walk to the navigable point nearest `target`; false when there is none.
  bool setTarget(int agent, vec3 target);
  void stop(int agent);
  void setMaxSpeed(int agent, float maxSpeed);
  // Tells the crowd where the agent really is (after its own motor moved it).
  void syncPosition(int agent, vec3 position);
  // Steers every agent for `dt` seconds (dt <= 0 does nothing).
  void update(float dt);
  // The velocity the crowd proposes for the agent this step (zero for an unknown agent).
  vec3 velocity(int agent) const;
  // The agent's target is reached within `within` metres, or it has none.
  bool idle(int agent, float within) const;
  // How many agents the crowd steers now.
  int activeAgents() const;

 private:
  dtCrowd* crowd_ = nullptr;
};

}  // namespace valkor
