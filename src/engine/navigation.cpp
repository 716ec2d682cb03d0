/*
 * Turns a destination into a list of corners and walks an object along them, one frame at a time.
 * setDestination clears the old state and asks the world's query for corners; onFrame then passes
 * the corners it has reached, measures what is left, picks a speed and moves the object. The
 * remaining distance drives braking, the step limit and arrived(), so it is measured before and
 * after the move. Each agent holds its own corners, so swapping the world's query leaves a walk in
 * progress untouched.
 */
#include "engine/navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace valkor {

namespace {

struct Navigation {
  std::unique_ptr<NavMeshQuery> query;
  StraightLineQuery straight;
};

// Closer than this to the stopping point counts as there, so rounding cannot keep an agent walking.
constexpr float kArrival = 1e-3f;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
vec3 flat(vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

bool StraightLineQuery::samplePosition(vec3 position, float, vec3& result) const {
  if (!finite(position)) return false;
  result = position;
  return true;
}

bool StraightLineQuery::path(vec3 from, vec3 to, std::vector<vec3>& corners) const {
  corners.clear();
  if (!finite(from) || !finite(to)) return false;
  corners.push_back(from);
  corners.push_back(to);
  return true;
}

NavMeshQuery& navMeshQuery(World& w) {
  Navigation& n = w.state<Navigation>();
  // A reference from here dangles once setNavMeshQuery replaces that query, since the old one is
  // destroyed then; fetch it anew for each use.
  return n.query ? *n.query : static_cast<NavMeshQuery&>(n.straight);
}

void setNavMeshQuery(World& w, std::unique_ptr<NavMeshQuery> query) {
  w.state<Navigation>().query = std::move(query);
}

bool NavAgent::arrived() const {
  float stopAt = std::isfinite(stoppingDistance) ? std::max(0.f, stoppingDistance) : 0.f;
  return hasPath_ && remaining_ <= stopAt + kArrival;
}

bool NavAgent::planar() const { return object().getComponent<CharacterController>() != nullptr; }

float NavAgent::measure(vec3 a, vec3 b) const {
  return planar() ? flat(b - a).magnitude() : (b - a).magnitude();
}

float NavAgent::pathLength(vec3 from) const {
  if (!hasPath_ || next_ >= corners_.size()) return 0;
  bool p = planar();
  // planar() looks up a component, so it is asked once and captured, not repeated for every
  // segment.
  auto len = [p](vec3 a, vec3 b) { return p ? flat(b - a).magnitude() : (b - a).magnitude(); };
  float total = len(from, corners_[next_]);
  for (size_t i = next_ + 1; i < corners_.size(); ++i) total += len(corners_[i - 1], corners_[i]);
  return total;
}

bool NavAgent::setDestination(vec3 target) {
  resetPath();
  NavMeshQuery& q = navMeshQuery(world());
  vec3 sampled;
  float reach = std::isfinite(sampleDistance) ? std::max(0.f, sampleDistance) : 0.f;
  vec3 from = transform().position();
  if (!finite(from) || !q.samplePosition(target, reach, sampled) || !q.path(from, sampled, corners_) ||
      corners_.empty()) {
    corners_.clear();
    return false;
  }
  for (const vec3& c : corners_)
    if (!finite(c)) {
      corners_.clear();
      return false;
    }
  destination_ = sampled;
  hasPath_ = true;
  // Corner 0 is the start itself, so walking begins at corner 1; a path of one corner has only
  // that one to aim at.
  next_ = corners_.size() > 1 ? 1 : 0;
  remaining_ = pathLength(from);
  return true;
}

void NavAgent::resetPath() {
  hasPath_ = false;
  corners_.clear();
  next_ = 0;
  remaining_ = 0;
  desired_ = {};
  velocity_ = {};
  currentSpeed_ = 0;
}

void NavAgent::warp(vec3 position) {
  if (!finite(position)) return;
  resetPath();
  transform().setPosition(position);
}

void NavAgent::onFrame() {
  desired_ = {};
  float dt = static_cast<float>(world().time().deltaTime);
  auto* controller = object().getComponent<CharacterController>();
  const bool p = controller != nullptr;
  vec3 pos = transform().position();
  auto offset = [p](vec3 a, vec3 b) { return p ? flat(b - a) : b - a; };

  // Corners already reached are passed.
  while (hasPath_ && next_ + 1 < corners_.size() && offset(pos, corners_[next_]).magnitude() < 1e-3f)
    ++next_;
  remaining_ = pathLength(pos);
  float maxSpeed = std::isfinite(speed) ? std::max(0.f, speed) : 0.f;
  float accel = std::isfinite(acceleration) ? std::max(0.f, acceleration) : 0.f;
  float stopAt = std::isfinite(stoppingDistance) ? std::max(0.f, stoppingDistance) : 0.f;

  vec3 step{};
  if (hasPath_ && !isStopped && remaining_ > stopAt + kArrival && dt > 0) {
    float want = maxSpeed;
    // v = sqrt(2ad) is the highest speed from which the agent can still stop in the distance left:
    // at 8 m/s², 0.25 m left allows 2 m/s, while 1 m allows 4, above the default speed of 3.5.
    if (autoBraking) want = std::min(want, std::sqrt(2 * accel * (remaining_ - stopAt)));
    vec3 to = offset(pos, corners_[next_]);
    float dist = to.magnitude();
    vec3 dir = dist > 1e-6f ? to / dist : vec3{};
    desired_ = dir * want;
    currentSpeed_ = currentSpeed_ < want ? std::min(want, currentSpeed_ + accel * dt)
                                         : std::max(want, currentSpeed_ - accel * dt);
    // Never past the corner, nor past the point where the agent stops.
    float travel = std::min({currentSpeed_ * dt, dist, remaining_ - stopAt});
    // A frame ends at the next corner at the latest; what is left of its travel is not carried
    // round the bend.
    step = dir * std::max(0.f, travel);
    velocity_ = dir * currentSpeed_;
  } else {
    currentSpeed_ = 0;
    velocity_ = {};
  }

  if (controller) {
    // Called with zero velocity too, so gravity still acts on a standing agent.
    controller->simpleMove(dt > 0 ? step / dt : vec3{});
  } else if (step.sqrMagnitude() > 0) {
    transform().setPosition(pos + step);
  }

  if (updateRotation && step.sqrMagnitude() > 1e-12f && dt > 0) {
    vec3 f = flat(step);
    if (f.sqrMagnitude() > 1e-12f) {
      float target = std::atan2(f.x, f.z) * kRad2Deg;
      float yaw = transform().eulerAngles().y;
      // The remainder picks the shorter way round: from yaw 10 to 350 the difference is 340, which
      // becomes -20.
      float diff = std::remainder(target - yaw, 360.f);
      float turn = (std::isfinite(angularSpeed) ? std::max(0.f, angularSpeed) : 0.f) * dt;
      yaw += std::clamp(diff, -turn, turn);
      transform().setRotation(quat::euler(0, yaw, 0));
    }
  }
  remaining_ = pathLength(transform().position());
}

}  // namespace valkor
