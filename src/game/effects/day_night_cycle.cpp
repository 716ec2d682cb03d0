/*
 * Moves Timer on, unless frozen, and then applies it to the sun and the render settings. The
 * second half runs even when frozen, so a Timer set from outside still shows; a ramp that is not
 * set leaves its colour untouched.
 */
#include "game/effects/day_night_cycle.h"

namespace valkor {

void DayNightCycle::onStart() {
  timeTemp = static_cast<float>(world().time().time);
  fade = Timer;
}

void DayNightCycle::onFrame() {
  const float now = static_cast<float>(world().time().time);
  if (!Freeze) {
    if (FadeOnTime) {
      if (TimePerDay > 0 && MaxFade > 0) {
        // With TimePerDay 2 and MaxFade 20, fade rises by 0.05 every 0.1 s.
        if (now >= timeTemp + TimePerDay / MaxFade) {
          timeTemp = now;
          fade += 1 / MaxFade;
          // Both return to 0 together; otherwise Timer would ease backwards through the whole day.
          if (fade > 1) fade = Timer = 0;
        }
        Timer += (fade - Timer) / 10;
      }
    } else if (TimePerDay > 0) {
      if (Timer > 1)
        Timer = 0;
      else
        Timer += static_cast<float>(world().time().deltaTime) / TimePerDay;
    }
  }

  Light* sun = DirectionLight.get();
  if (LightRotation && sun) sun->transform().setEulerAngles({Timer * 360, 0, 0});
  RenderSettings& rs = renderSettings(world());
  if (SkyColors) {
    Color sky = SkyColors->sample(Timer, 0);
    if (rs.skybox) rs.skybox->setColor("_Tint", sky);
    rs.fogColor = sky;
  }
  if (AmbientColor) rs.ambientLight = AmbientColor->sample(Timer, 0);
  if (LightColor && sun) sun->color = LightColor->sample(Timer, 0);
}

}  // namespace valkor
