#pragma once
// Turns the player's input into commands of the local player's first-person controller: the
// on-screen button pad, a touch-drag area for aiming, the touch joystick's moves for walking, and
// the Escape and N keys for the in-game menu and the scoreboard. With IsMobile set the per-frame
// work is left to MobileController; the joystick's moves still arrive here.

#include "engine/engine.h"

namespace valkor {

class ButtonPad;
class FPSController;

// A drag area in screen pixels (origin bottom left). The last touch inside it decides the delta.
struct TouchScreenVal {
  struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
  };
  Rect AreaTouch;
  vec2 controllerPositionTemp{};
  vec2 controllerPositionNext{};

  // The smoothed drag delta of this frame over `touches`, for a screen `screenHeight` high.
  vec2 OnDragDelta(World& w, float screenHeight);
};

class PlayerInputController : public Component {
  VALKOR_COMPONENT(PlayerInputController, Component)

 public:
  Ref<ButtonPad> buttonPad;
  float AimSensitivity = 0.01f;
  TouchScreenVal touchMove;
  int count = 0;

  void Zoom();
  void Pause();
  void OutPlane();
  // The local player's own character's controller, or null.
  FPSController* controller() const;

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  void onJoystickMove(vec2 v);
  void onJoystickMoveEnd();
  bool jumpPressed() const;
  int moveSub_ = 0, endSub_ = 0;
};

}  // namespace valkor
