#pragma once
// A constant spin: Axis degrees per second about each local axis, on game time.

#include "engine/engine.h"

namespace valkor {

class Rotation : public Component {
  VALKOR_COMPONENT(Rotation, Component)

 public:
  vec3 Axis{0, 1, 0};

  void onFrame() override;
};

}  // namespace valkor
