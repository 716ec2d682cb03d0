#pragma once
// Moves a character on the copy that controls it: walking input, gravity up to a terminal fall
// speed, and contact with the ground through the character controller on the same object.

#include "engine/engine.h"

namespace valkor {

class CharacterController;

class CharacterMotor : public Component {
  VALKOR_COMPONENT(CharacterMotor, Component)

 public:
  float TerminalFallSpeed = 25;  // metres per second
  float Gravity = 9.81f;
  vec3 inputMove{};              // horizontal velocity asked for this frame
  float verticalSpeed = 0;       // negative while falling
  bool grounded = false;

  // Falling: airborne and moving down.
  bool IsFalling() const { return !grounded && verticalSpeed < 0; }
  void Reset();

  void onFrame() override;

 private:
  CharacterController* controller();
  Ref<CharacterController> controller_;
};

}  // namespace valkor
