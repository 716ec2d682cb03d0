#include "game/character/character_motor.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "game/character/character_system.h"
#include "game/world/character_driver.h"
#include "game/world/vehicle.h"

namespace valkor {

CharacterController* CharacterMotor::controller() {
  if (!controller_) controller_ = getComponent<CharacterController>();
  return controller_.get();
}

void CharacterMotor::Reset() {
  verticalSpeed = 0;
  inputMoveDirection = {};
  inputJump = jumping = jumpStarted_ = false;
  velocity = {};
}

void CharacterMotor::probeGround() {
  if (transform().parent()) return;
  vec3 at = transform().position();
  if (at == probedAt_) return;
  probedAt_ = at;
  SceneObject* own = object().root();
  physics(world()).raycastAll(at + vec3::up() * 0.1f, vec3::down(), 0.1f + kGroundProbe, kAllLayers, probeHits_);
  grounded = false;
  for (const RaycastHit& h : probeHits_)
    if (h.object && h.object->root() != own) {
      grounded = true;
      groundNormal = h.normal;
      break;
    }
}

void CharacterMotor::onFrame() {
  // A seated character rides its vehicle; only the copy that controls a character moves it.
  if (auto* driver = getComponent<CharacterDriver>(); driver && driver->CurrentVehicle) return;
  auto* character = getComponent<CharacterSystem>();
  if (!isEnabled || (character && !character->controlledHere() && !character->isServerControl)) {
    probeGround();
    return;
  }
  CharacterController* cc = controller();
  float dt = static_cast<float>(world().time().deltaTime);
  if (!cc || !cc->enabled() || dt <= 0) return;
  vec3 walk{inputMoveDirection.x, 0, inputMoveDirection.z};
  if (!std::isfinite(walk.x) || !std::isfinite(walk.z)) walk = {};
  if (jumping && !jumpStarted_ && onJumpableGround()) {
    verticalSpeed = JumpSpeed;
    jumpStarted_ = true;
  }
  // Standing still where the last move left it, on the ground: nothing would change, so no
  // controller move is taken. Anything that put the character elsewhere (a seat, a spawn, a jump
  // out of the plane) makes the next frame move and look for the ground again.
  if (grounded && verticalSpeed == 0 && walk.sqrMagnitude() == 0 && transform().position() == restingAt_) {
    velocity = {};
    return;
  }
  verticalSpeed = std::max(verticalSpeed - Gravity * dt, -TerminalFallSpeed);
  vec3 before = transform().position();
  CollisionFlags flags = cc->move(vec3{walk.x, verticalSpeed, walk.z} * dt);
  restingAt_ = transform().position();
  velocity = (restingAt_ - before) / dt;
  grounded = cc->isGrounded() || hasFlag(flags, CollisionFlags::Below);
  restingAt_ = transform().position();
  if (grounded && verticalSpeed < 0) {
    verticalSpeed = 0;
    groundNormal = vec3::up();
    if (jumpStarted_) jumping = jumpStarted_ = false;
  }
  if (hasFlag(flags, CollisionFlags::Above) && verticalSpeed > 0) verticalSpeed = 0;
}

}  // namespace valkor
