#include "game/character/fps_fly_camera.h"

#include "engine/input.h"
#include "game/character/angle_clamp.h"

namespace valkor {

void FPSFlyCamera::onFrame() {
  Input& in = Input::of(world());
  float dt = static_cast<float>(world().time().deltaTime);
  Transform& t = transform();
  t.translate(t.forward() * (in.getAxis("Vertical") * Speed * speedmult * dt));
  t.translate(t.right() * (in.getAxis("Horizontal") * Speed * speedmult * dt));
  rotationX += in.getAxis("Mouse X") * sensitivityX;
  rotationY += in.getAxis("Mouse Y") * sensitivityY;
  speedmult = in.getKey(Key::LeftShift) ? 2.f : 1.f;
  if (rotationX >= 360 || rotationX <= -360) rotationX = 0;
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // Up the up axis by rotationX, then about the left axis by rotationY (a positive y looks up).
  t.localRotation = quat::angleAxis(rotationX, vec3::up()) * quat::angleAxis(rotationY, vec3{-1, 0, 0});
}

}  // namespace valkor
