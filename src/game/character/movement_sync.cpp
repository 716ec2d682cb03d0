// The movement half of the character base: body-state speed, the hand-over of a direction to the
// motor, and the replication of position and yaw from the controlling copy to every other copy,
// smoothed there without ever running ahead of what arrived.

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/animator.h"
#include "engine/physics.h"
#include "game/bots/ai_manager.h"
#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "net/network_manager.h"

namespace valkor {

namespace {
constexpr float kDefaultSendRate = 5;
constexpr float kDefaultFarSendRate = 0.5f;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float yawOf(const Transform& t) { return t.eulerAngles().y; }
}  // namespace

float CharacterSystem::GetCurrentMoveSpeed() {
  if (MovementPreset.empty()) return CurrentMoveSpeed;
  if (MovementIndex >= MovementPreset.size()) MovementIndex = 0;
  const BodyStatePreset& p = MovementPreset[MovementIndex];
  if (Animator* a = animator.get()) a->setLayerWeight(1, p.UpperWeightBlend);
  CurrentMoveSpeedMax = p.MoveSpeedMax;
  CurrentMoveSpeed = Sprint ? p.MoveSpeedMax : p.MoveSpeed;
  return CurrentMoveSpeed;
}

void CharacterSystem::MoveTo(vec3 direction) { Move(direction * (GetCurrentMoveSpeed() * spdMovAtkMult)); }

void CharacterSystem::Move(vec3 velocity) {
  CharacterMotor* m = Motor.get();
  if (m && m->isActiveAndEnabled() && m->isEnabled) m->inputMoveDirection = velocity;
}

void CharacterSystem::CmdUpdateTransform(vec3 position, float rotationY) {
  if (!finite(position) || !std::isfinite(rotationY)) {
    if (NetConnection* from = commandSender())
      if (NetworkManager* n = net()) n->reportViolation(*from, "non-finite transform update");
    return;
  }
  // Movement stays with the controlling copy; only a place no walk can reach is refused.
  float limit = mapHalfSize + 50;
  if (std::abs(position.x) > limit || std::abs(position.z) > limit) return;
  positionSync = position;
  rotationYSync = rotationY;
  positionSyncTime = world().time().time;
}

void CharacterSystem::movementFrame() {
  World& w = world();
  float now = static_cast<float>(w.time().time);
  float sendRate = SendRate > 0 ? SendRate : kDefaultSendRate;
  float farRate = FarSendRate > 0 ? FarSendRate : kDefaultFarSendRate;
  currentSendingRate = sendRate;

  IsMine = computeIsMine();
  if (SceneObject* tag = nameTag.get()) {
    bool show = !IsMine && IsAlive;
    if (tag->activeSelf() != show) tag->setActive(show);
  }

  if (now > updateTimeTmp + 1) {
    isSeeAround = false;
    if (AIManager* ai = Valkor::of(w).aiManager.get())
      if (TargetCollector* list = ai->FindTargetTag(ai->PlayerTag)) {
        SceneObject* root = object().root();
        vec3 here = transform().position();
        float near2 = SyncDistance * SyncDistance;
        for (const Ref<SceneObject>& t : list->Targets) {
          SceneObject* o = t.get();
          if (!o || o == root) continue;
          if ((o->transform.position() - here).sqrMagnitude() <= near2) {
            isSeeAround = true;
            break;
          }
        }
      }
    updateTimeTmp = now;
  }
  if (!isSeeAround) currentSendingRate = farRate;

  CharacterMotor* motor = Motor.get();
  if (motor) {
    motor->MovementIndex = MovementIndex;
    motor->isEnabled = IsMine || isServerControl || controlledHere();
  }

  if (rotationYSync.get() != rotationYSyncTmp || !(positionSync.get() == positionSyncTmp)) {
    positionLate = positionLastTrip;
    // The gap between arrivals, but never longer than the interval the controlling copy sends at
    // (every copy knows the rate in force): the first update after standing still would otherwise
    // stretch the follow over the whole time stood, and the copy would fall two intervals behind.
    latencyTime = std::min(now - timeLastTrip, 1 / currentSendingRate);
    timeLastTrip = now;
    positionLastTrip = positionSync;
    positionInterpolate = transform().position();
    rotationInterpolate = transform().rotation();
    positionSyncTmp = positionSync;
    rotationYSyncTmp = rotationYSync;
  }

  if (now > timeTmpsending + 1 / currentSendingRate) {
    if (IsAlive && (IsMine || (isServer() && NetID == -1)))
      command(&CharacterSystem::CmdUpdateTransform, transform().position(), yawOf(transform()));
    timeTmpsending = now;
  }

  bool follows = NetID != -1 ? !IsMine : !isServer();
  if (follows) {
    float t = latencyTime > 0 ? std::clamp((now - timeLastTrip) / latencyTime, 0.f, 1.f) : 1.f;
    Transform& tr = transform();
    if (!tr.parent()) {
      positionInterpolate = lerp(positionLate, positionSync.get(), t);
      tr.setPosition(lerp(tr.position(), positionInterpolate, 0.6f));
    }
    quat current = tr.rotation();
    vec3 e = current.eulerAngles();
    rotationInterpolate = slerp(current, quat::euler(e.x, rotationYSync, e.z), t);
    tr.setRotation(rotationInterpolate);
  }

  float dt = static_cast<float>(w.time().deltaTime);
  if (motor && motor->isActiveAndEnabled() && motor->isEnabled) {
    MoveVelocity = motor->velocity;
  } else {
    vec3 p = transform().position();
    // A paused frame keeps the estimate: there is no time to divide by.
    if (dt > 0) {
      vec3 v = (p - previousPosition) / dt;
      MoveVelocity = lerp(MoveVelocity, v, dt * 30);
    }
    previousPosition = p;
  }
  MoveAnimation();
}

void CharacterSystem::MoveAnimation() {
  if (transform().parent()) {
    MoveVelocity = vec3::zero();
    PlayMoveAnimation(0, 0);
    return;
  }
  CharacterMotor* motor = Motor.get();
  if (motor && !motor->grounded) return;
  float f = dot(MoveVelocity, transform().forward());
  float s = dot(MoveVelocity, transform().right());
  float d = f <= -1 ? -1.f : (f >= 1 ? f : 1.f);
  float dt = static_cast<float>(world().time().deltaTime);
  sidevel = lerp(sidevel, s, dt * 20);
  PlayMoveAnimation(d * MoveVelocity.magnitude(), sidevel);
}

int CharacterSystem::castInteraction(vec3 origin, vec3 direction, const char* message) {
  physics(world()).raycastAll(origin, direction, InteractDistance, kAllLayers, rayHits_, QueryTriggers::Collide);
  SceneObject* root = object().root();
  int told = 0;
  // Receivers take the character as a reference to its object (Ref<SceneObject>).
  const Ref<SceneObject> self(&object());
  for (const RaycastHit& h : rayHits_) {
    if (!h.object || h.object->root() == root) continue;
    h.object->sendMessage(message, std::cref(self));
    ++told;
  }
  return told;
}

void CharacterSystem::CmdInteract(vec3 direction) {
  SceneObject* ray = RayPointer.get();
  if (!ray || !finite(direction) || direction.sqrMagnitude() < 1e-12f) return;
  castInteraction(ray->transform.position(), direction.normalized(), "Pickup");
}

void CharacterSystem::Checking() {
  SceneObject* ray = RayPointer.get();
  if (!ray) return;
  castInteraction(ray->transform.position(), ray->transform.forward(), "GetInfo");
}

}  // namespace valkor
