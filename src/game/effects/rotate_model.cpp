/*
 * Turns the model as one finger drags sideways.
 */
#include "game/effects/rotate_model.h"

#include "engine/input.h"

namespace valkor {

void RotateModel::onFrame() {
  const Input& in = Input::of(world());
  if (in.touches().size() != 1) return;
  float degrees = 0.1f * in.touches()[0].deltaPosition.x;
  // A non-finite angle would spoil the rotation for good, since each turn builds on the last.
  if (!std::isfinite(degrees)) return;
  Transform& t = transform();
  t.setRotation((quat::angleAxis(degrees, vec3::down()) * t.rotation()).normalized());
}

}  // namespace valkor
