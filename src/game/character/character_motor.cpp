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

void CharacterMotor::onFrame() {
  // A seated character rides its vehicle; only the copy that controls a character moves it.
  if (auto* driver = getComponent<CharacterDriver>(); driver && driver->CurrentVehicle) return;
  if (!isEnabled) return;
  auto* character = getComponent<CharacterSystem>();
  if (character && !character->controlledHere() && !character->isServerControl) return;
  CharacterController* cc = controller();
  float dt = static_cast<float>(world().time().deltaTime);
  if (!cc || !cc->enabled() || dt <= 0) return;
  vec3 walk{inputMoveDirection.x, 0, inputMoveDirection.z};
  if (!std::isfinite(walk.x) || !std::isfinite(walk.z)) walk = {};
  if (jumping && !jumpStarted_ && onJumpableGround()) {
    verticalSpeed = JumpSpeed;
    jumpStarted_ = true;
  }
  // Standing still on the ground where the last move left it: nothing would change, so no
  // controller move is taken. A character put somewhere else (a seat left, a teleport) moves again.
  if (grounded && verticalSpeed == 0 && walk.sqrMagnitude() == 0 && transform().position() == restingAt_) {
    velocity = {};
    return;
  }
  verticalSpeed = std::max(verticalSpeed - Gravity * dt, -TerminalFallSpeed);
  vec3 before = transform().position();
  CollisionFlags flags = cc->move(vec3{walk.x, verticalSpeed, walk.z} * dt);
  velocity = (transform().position() - before) / dt;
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
