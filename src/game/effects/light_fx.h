#pragma once
// Eases a light's intensity toward a target: each frame a linear step of Speed x the frame time
// (the whole way once that reaches 1). Takes the object's own light when none is set.

#include "engine/engine.h"
#include "engine/lighting.h"

namespace valkor {

class LightFX : public Component {
  VALKOR_COMPONENT(LightFX, Component)

 public:
  Ref<Light> lighting;
  float IntensityTarget = 0;
  float Speed = 30;

  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
