#pragma once
// A draggable stick: while pressed, the pointer's place on the background gives a two-axis value
// of length at most 1, and the knob follows it. Letting go puts the knob back; the value stays.

#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"

namespace valkor {

class MyJoystick : public PointerReceiver {
  VALKOR_COMPONENT(MyJoystick, PointerReceiver)

 public:
  Ref<Image> bgImg;
  Ref<Image> knobImg;
  vec2 inputVector{};
  bool isPress = false;
  vec2 touchPos{};

  vec2 input() const { return inputVector; }

  void onPointerDown(const PointerEventData& e) override;
  void onPointerUp(const PointerEventData& e) override;
  void onFrame() override;

 protected:
  int finger_ = -1;
};

// The touch joystick: the stick above that also reports its moves to the input controller (every
// frame while held) and the end of a move when let go.
class TouchJoystick : public MyJoystick {
  VALKOR_COMPONENT(TouchJoystick, MyJoystick)

 public:
  void onPointerUp(const PointerEventData& e) override;
  void onFrame() override;
};

}  // namespace valkor
