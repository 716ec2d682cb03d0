/*
 * Builds a yoyo tween from the object's present scale to end on all three axes; a negative t
 * becomes zero.
 */
#include "game/hud/effect_btn.h"

namespace valkor {

void EffectBtn::ScaleEffect(SceneObject* go, float end, float t) {
  if (!go) return;
  Tween tw;
  tw.target = go;
  tw.kind = Tween::Kind::Scale;
  tw.from = go->transform.localScale;
  tw.to = {end, end, end};
  tw.duration = t > 0 ? t : 0;
  tw.clock = Clock::Real;
  tw.yoyo = true;
  tweens(world()).add(std::move(tw));
}

}  // namespace valkor
