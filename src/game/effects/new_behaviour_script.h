#pragma once
// A test character mover on the object's character controller: on the ground it walks by the
// "Horizontal" and "Vertical" axes in the object's facing and jumps on "Jump"; gravity always
// pulls.

#include "engine/engine.h"

namespace valkor {

class NewBehaviourScript : public Component {
  VALKOR_COMPONENT(NewBehaviourScript, Component)

 public:
  float speed = 6;
  float jumpSpeed = 8;
  float gravity = 20;
  vec3 moveDirection{};

  void onFrame() override;
};

}  // namespace valkor
