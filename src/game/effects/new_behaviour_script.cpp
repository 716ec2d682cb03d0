/*
 * Keeps a velocity between frames: grounded frames replace it from the input, while airborne
 * frames keep its sideways part and change only y.
 */
#include "game/effects/new_behaviour_script.h"

#include "engine/input.h"
#include "engine/physics.h"

namespace valkor {

void NewBehaviourScript::onFrame() {
  auto* controller = getComponent<CharacterController>();
  if (!controller) return;
  const Input& in = Input::of(world());
  if (controller->isGrounded()) {
    moveDirection = transform().transformDirection({in.getAxis("Horizontal"), 0, in.getAxis("Vertical")}) * speed;
    if (in.getButton("Jump")) moveDirection.y = jumpSpeed;
  }
  const float dt = static_cast<float>(world().time().deltaTime);
  // Gravity changes velocity here and velocity becomes distance below, so dt is applied twice.
  moveDirection.y -= gravity * dt;
  controller->move(moveDirection * dt);
}

}  // namespace valkor
