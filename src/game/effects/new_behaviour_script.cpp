#include "game/effects/new_behaviour_script.h"

#include "engine/input.h"
#include "engine/physics.h"

namespace valkor {

void NewBehaviourScript::onFrame() {
  auto* controller = getComponent<CharacterController>();
  if (!controller) return;
  const Input& in = input(world());
  if (controller->isGrounded()) {
    moveDirection = transform().transformDirection({in.axis("Horizontal"), 0, in.axis("Vertical")}) * speed;
    if (in.button("Jump")) moveDirection.y = jumpSpeed;
  }
  const float dt = static_cast<float>(world().time().deltaTime);
  moveDirection.y -= gravity * dt;
  controller->move(moveDirection * dt);
}

}  // namespace valkor
