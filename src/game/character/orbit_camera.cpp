/*
 * Aim only changes the angles; the pose is written in the late frame, and not without a target.
 */
#include "game/character/orbit_camera.h"

#include "game/character/angle_clamp.h"

namespace valkor {

void OrbitCamera::onStart() {
  vec3 e = transform().eulerAngles();
  x = e.y;
  // Pitch becomes signed to match the limits: 350 turns into -10, inside -20 to 80.
  y = e.x > 180 ? e.x - 360 : e.x;
}

void OrbitCamera::Aim(vec2 direction) {
  x += direction.x * xSpeed * distance * 0.02f;
  y -= direction.y * ySpeed * 0.02f;
}

void OrbitCamera::onLateFrame() {
  SceneObject* target = Target.get();
  if (!target) return;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  quat rotation = quat::euler(y, x, 0);
  transform().setRotation(rotation);
  transform().setPosition(rotation * vec3{0, 0, -distance} + target->transform.position());
}

}  // namespace valkor
