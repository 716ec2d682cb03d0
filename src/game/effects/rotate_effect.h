#pragma once
// A wiggling icon: while enabled, turns to -10 degrees about z in 0.1 s, to +10 in 0.2 s, back to
// 0 in 0.1 s, rests 2 s, and again, for ever.

#include "engine/engine.h"

namespace valkor {

class RotateEffect : public Component {
  VALKOR_COMPONENT(RotateEffect, Component)

 public:
  void onEnable() override;
  void onDisable() override;

 private:
  Routine TweenRotate();
  void rotateTo(vec3 angles, double seconds);
  RoutineId routine_;
};

}  // namespace valkor
