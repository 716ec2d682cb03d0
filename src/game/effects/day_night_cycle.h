#pragma once
// The time of day from 0 to 1 and the colours that follow it: sky tint and fog from one ramp,
// ambient light and the sun from two more, each sampled at (Timer, 0). Stepped mode raises a
// target by 1 / MaxFade every TimePerDay / MaxFade game seconds and eases Timer a tenth of the way
// toward it each frame; continuous mode advances Timer by the frame time / TimePerDay. A
// TimePerDay or MaxFade of 0 or less stands the clock still (the colours still follow Timer).

#include <memory>

#include "engine/engine.h"
#include "engine/lighting.h"
#include "engine/texture.h"

namespace valkor {

class DayNightCycle : public Component {
  VALKOR_COMPONENT(DayNightCycle, Component)

 public:
  Ref<Light> DirectionLight;  // the sun
  std::shared_ptr<const Texture> SkyColors, LightColor, AmbientColor;
  float TimePerDay = 2;
  float Timer = 0;
  float timeTemp = 0;
  float fade = 0;
  float MaxFade = 20;
  bool FadeOnTime = true;
  bool Freeze = false;
  bool LightRotation = false;

  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
