#pragma once
// Navigation: agents that walk their object along a path toward a destination, and the query that
// makes paths. The world's query is replaceable, so a navigation-mesh library can answer later;
// the default answers the straight line.
//
// An agent moves in its onFrame: through a CharacterController on the same object when there is
// one (simpleMove: horizontal, with gravity; distances are then measured in the horizontal plane),
// otherwise by setting its object's position along the path in three dimensions. It speeds up and
// slows down at `acceleration`, brakes so that it stops at the end, and is done when the remaining
// distance is within `stoppingDistance`. Agents do not avoid each other: avoidancePriority is kept
// for an avoidance layer to read.

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace valkor {

class CharacterController;

class NavMeshQuery {
 public:
  virtual ~NavMeshQuery() = default;
  // The navigable point nearest to `position` within maxDistance; false when there is none.
  virtual bool samplePosition(vec3 position, float maxDistance, vec3& result) const = 0;
  // Corners from `from` to `to`, both included; false when `to` cannot be reached. `corners` is
  // overwritten.
  virtual bool path(vec3 from, vec3 to, std::vector<vec3>& corners) const = 0;
};

// Everywhere is navigable and every path is the straight line.
class StraightLineQuery final : public NavMeshQuery {
 public:
  bool samplePosition(vec3 position, float maxDistance, vec3& result) const override;
  bool path(vec3 from, vec3 to, std::vector<vec3>& corners) const override;
};

// The world's query (a StraightLineQuery until replaced).
NavMeshQuery& navMeshQuery(World& w);
// Replaces the world's query; null restores the straight line. Agents keep the paths they have.
void setNavMeshQuery(World& w, std::unique_ptr<NavMeshQuery> query);

class NavAgent : public Component {
  VALKOR_COMPONENT(NavAgent, Component)

 public:
  float speed = 3.5f;          // metres per second
  float angularSpeed = 120;    // degrees per second of turning toward the direction of travel
  float acceleration = 8;      // metres per second squared
  float stoppingDistance = 0;  // metres
  int avoidancePriority = 50;  // 0 most important .. 99 least
  bool autoBraking = true;
  bool updateRotation = true;
  bool isStopped = false;  // keeps the path but does not move
  float sampleDistance = 2;  // how far setDestination looks for a navigable point

  NavAgent() = default;
  // A copy has the same settings and no path.
  NavAgent(const NavAgent& o)
      : Component(o), speed(o.speed), angularSpeed(o.angularSpeed), acceleration(o.acceleration),
        stoppingDistance(o.stoppingDistance), avoidancePriority(o.avoidancePriority),
        autoBraking(o.autoBraking), updateRotation(o.updateRotation), isStopped(o.isStopped),
        sampleDistance(o.sampleDistance) {}

  // Asks the world's query for a path from the object's position; false (and no path) when the
  // destination is not navigable or not reachable.
  bool setDestination(vec3 target);
  void resetPath();
  // Moves the object at once and drops the path.
  void warp(vec3 position);

  vec3 destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  // Along the remaining path; zero without a path.
  float remainingDistance() const { return remaining_; }
  // Where the agent wants to go this frame, at the speed it wants to have.
  vec3 desiredVelocity() const { return desired_; }
  vec3 velocity() const { return velocity_; }
  const std::vector<vec3>& corners() const { return corners_; }
  // True once a path's remaining distance is within stoppingDistance (give or take a millimetre).
  bool arrived() const;

  void onFrame() override;

 private:
  bool planar() const;
  float measure(vec3 a, vec3 b) const;
  float pathLength(vec3 from) const;

  vec3 destination_{};
  bool hasPath_ = false;
  std::vector<vec3> corners_;
  size_t next_ = 0;  // the corner being walked to
  float remaining_ = 0;
  float currentSpeed_ = 0;
  vec3 desired_{};
  vec3 velocity_{};
};

}  // namespace valkor
