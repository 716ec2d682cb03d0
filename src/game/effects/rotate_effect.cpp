/*
 * Runs an endless routine while enabled, handing one rotation tween at a time to the world's
 * tweens. Each wait matches its tween's length, so the next tween reads its start angle once the
 * last has ended.
 */
#include "game/effects/rotate_effect.h"

namespace valkor {

void RotateEffect::onEnable() { routine_ = startRoutine(TweenRotate()); }

void RotateEffect::onDisable() {
  stopRoutine(routine_);
  routine_ = {};
}

void RotateEffect::rotateTo(vec3 angles, double secs) {
  Tween t;
  t.target = &object();
  t.kind = Tween::Kind::Rotate;
  // After the first turn z reads about 350 and becomes -10, so turning to 10 covers 20 degrees,
  // not 340.
  t.from = transform().localRotation.eulerAngles();
  // Angles past 180 read back as negative turns, so the tween takes the short way.
  for (float* a : {&t.from.x, &t.from.y, &t.from.z})
    if (*a > 180) *a -= 360;
  t.to = angles;
  t.duration = secs;
  tweens(world()).add(std::move(t));
}

Routine RotateEffect::TweenRotate() {
  for (;;) {
    rotateTo({0, 0, -10}, 0.1);
    co_await seconds(0.1);
    rotateTo({0, 0, 10}, 0.2);
    co_await seconds(0.2);
    rotateTo({0, 0, 0}, 0.1);
    co_await seconds(0.1);
    co_await seconds(2);
  }
}

}  // namespace valkor
