#pragma once
// The free camera that circles a target: yaw and pitch from look input, pitch limited, at a
// distance behind the target.

#include "engine/engine.h"

namespace valkor {

class OrbitCamera : public Component {
  VALKOR_COMPONENT(OrbitCamera, Component)

 public:
  Ref<SceneObject> Target;
  float distance = 5;
  float xSpeed = 120;
  float ySpeed = 120;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  float distanceMin = 0.5f;
  float distanceMax = 15;
  float x = 0;  // yaw, degrees
  float y = 0;  // pitch, degrees

  // Turns the orbit by a look input: the yaw speed grows with the distance, the pitch speed does not.
  void Aim(vec2 direction);

  void onStart() override;
  void onLateFrame() override;
};

}  // namespace valkor
