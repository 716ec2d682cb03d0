#include "game/character/character_motor.h"

#include <algorithm>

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
  inputMove = {};
}

void CharacterMotor::onFrame() {
  // A seated character rides its vehicle; only the copy that controls a character moves it.
  if (auto* driver = getComponent<CharacterDriver>(); driver && driver->CurrentVehicle) return;
  auto* character = getComponent<CharacterSystem>();
  if (character && !character->controlledHere()) return;
  CharacterController* cc = controller();
  float dt = static_cast<float>(world().time().deltaTime);
  if (!cc || !cc->enabled() || dt <= 0) return;
  verticalSpeed = std::max(verticalSpeed - Gravity * dt, -TerminalFallSpeed);
  CollisionFlags flags = cc->move(vec3{inputMove.x, verticalSpeed, inputMove.z} * dt);
  grounded = cc->isGrounded() || hasFlag(flags, CollisionFlags::Below);
  if (grounded && verticalSpeed < 0) verticalSpeed = 0;
}

}  // namespace valkor
