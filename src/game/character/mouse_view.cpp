/*
 * Turns the object by the mouse, accumulating pitch in m_rotationY while reading yaw back from the
 * local rotation.
 */
#include "game/character/mouse_view.h"

#include <algorithm>

#include "engine/input.h"

namespace valkor {

void MouseView::onFrame() {
  Input& in = Input::of(world());
  Transform& t = transform();
  vec3 e = t.localRotation.eulerAngles();
  if (m_axes == RotationAxes::MouseX) {
    t.rotate({0, in.getAxis("Mouse X") * m_sensitivityX, 0});
    return;
  }
  // Raising the upper bound to at least m_minimumY gives std::clamp the ordered bounds it
  // requires.
  m_rotationY = std::clamp(m_rotationY + in.getAxis("Mouse Y") * m_sensitivityY, m_minimumY, std::max(m_minimumY, m_maximumY));
  float yaw = m_axes == RotationAxes::MouseXAndY ? e.y + in.getAxis("Mouse X") * m_sensitivityX : e.y;
  t.localRotation = quat::euler(-m_rotationY, yaw, 0);
}

}  // namespace valkor
