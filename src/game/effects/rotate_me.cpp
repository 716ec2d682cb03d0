/*
 * Replaces the local z angle each frame with a growing count, keeping the x and y angles.
 */
#include "game/effects/rotate_me.h"

namespace valkor {

void rotateMe::onFrame() {
  count += static_cast<float>(world().time().unscaledDeltaTime) * 30;
  Transform& t = transform();
  speed = t.rotation().y + count;
  vec3 e = t.localRotation.eulerAngles();
  t.localRotation = quat::euler({e.x, e.y, speed});
}

}  // namespace valkor
