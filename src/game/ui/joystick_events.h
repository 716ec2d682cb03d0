#pragma once
// The touch joystick's events (one set per world): the stick's two-axis value while it is held,
// and the end of a move when it is let go. The input controller listens to them.

#include "engine/engine.h"

namespace valkor {

struct JoystickEvents {
  Subscribers<vec2> move;
  Subscribers<> moveEnd;
  static JoystickEvents& of(World& w) { return w.state<JoystickEvents>(); }
};

}  // namespace valkor
