#pragma once
// Mouse look: yaw from "Mouse X", pitch from "Mouse Y" within limits, or either alone. A rigid
// body on the object needs no freezing: the engine's bodies are point masses that never turn.

#include "engine/engine.h"

namespace valkor {

enum class RotationAxes : int32_t { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

class MouseView : public Component {
  VALKOR_COMPONENT(MouseView, Component)

 public:
  RotationAxes m_axes = RotationAxes::MouseXAndY;
  float m_sensitivityX = 10;
  float m_sensitivityY = 10;
  float m_minimumX = -360;
  float m_maximumX = 360;
  float m_minimumY = -45;
  float m_maximumY = 45;
  float m_rotationY = 0;

  void onFrame() override;
};

}  // namespace valkor
