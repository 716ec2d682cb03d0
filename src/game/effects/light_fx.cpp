/*
 * Moves the light's intensity part of the way to its target each frame; without a light, nothing
 * happens.
 */
#include "game/effects/light_fx.h"

namespace valkor {

void LightFX::onStart() {
  if (!lighting) lighting = getComponent<Light>();
}

void LightFX::onFrame() {
  Light* l = lighting.get();
  if (!l) return;
  l->intensity = lerp(l->intensity, IntensityTarget, Speed * static_cast<float>(world().time().deltaTime));
}

}  // namespace valkor
