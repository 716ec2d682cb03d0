#pragma once
// Moves a character on the copy that controls it: ground movement from the input direction,
// jumping from the ground, gravity up to a terminal fall speed, and contact with the ground and the
// map's obstacles through the character controller on the same object. A grounded character with
// nothing to do takes no controller move.

#include <cmath>

#include "engine/engine.h"
#include "engine/physics.h"

namespace valkor {

class CharacterController;

// One body state of a character (on foot 0-2, falling, under the parachute).
struct BodyStatePreset {
  float MoveSpeed = 3;
  float MoveSpeedMax = 5;
  float FPSCameraMinY = -90;
  float FPSCameraMaxY = 90;
  float UpperChestOffset = -90;
  float UpperWeightBlend = 1;
  vec3 FPSCamOffset{0, 1.6f, 0};  // the eye position of the state, relative to the character
};

class CharacterMotor : public Component {
  VALKOR_COMPONENT(CharacterMotor, Component)

 public:
  float TerminalFallSpeed = 25;  // metres per second
  float Gravity = 9.81f;
  float JumpSpeed = 5;           // upward speed a jump starts with
  int MovementIndex = 0;
  bool isEnabled = true;         // the motor moves the character on this copy
  vec3 inputMoveDirection{};     // horizontal velocity asked for this frame
  bool inputJump = false;
  bool jumping = false;          // a jump was asked for and has not landed yet
  float verticalSpeed = 0;       // negative while falling
  bool grounded = false;
  vec3 groundNormal = vec3::up();
  vec3 velocity{};               // of the last move

  // Falling: airborne and moving down.
  bool IsFalling() const { return !grounded && verticalSpeed < 0; }
  // Standing on ground that counts as ground for a jump.
  bool onJumpableGround() const { return grounded && groundNormal.y > 0.01f; }
  void Reset();

  void onFrame() override;

 private:
  // On a copy that does not move the character: whether the place the updates put it at stands on
  // something (the descent lands, the movement animation runs), looked at when the place changed.
  void probeGround();
  static constexpr float kGroundProbe = 0.15f;  // below the feet that still counts as standing
  vec3 probedAt_{kInfinity, kInfinity, kInfinity};
  std::vector<RaycastHit> probeHits_;
  CharacterController* controller();
  Ref<CharacterController> controller_;
  bool jumpStarted_ = false;
  vec3 restingAt_{kInfinity, kInfinity, kInfinity};  // where the last move ended
};

}  // namespace valkor
