#pragma once
// A free-flying camera driven by the axes "Vertical", "Horizontal", "Mouse X", "Mouse Y" and the
// left Shift key (double speed from the next frame).

#include "engine/engine.h"

namespace valkor {

class FPSFlyCamera : public Component {
  VALKOR_COMPONENT(FPSFlyCamera, Component)

 public:
  float Speed = 10;
  float sensitivityX = 15;
  float sensitivityY = 15;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  float rotationX = 0;
  float rotationY = 0;
  float speedmult = 1;

  void onFrame() override;
};

}  // namespace valkor
