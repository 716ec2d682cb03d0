#pragma once
// A camera and an audio listener as data: what a viewer would render from and hear at. The
// object's transform is the camera's pose.

#include "engine/component.h"

namespace valkor {

class Camera : public Component {
  VALKOR_COMPONENT(Camera, Component)

 public:
  float fieldOfView = 60;  // vertical, degrees
};

class AudioListener : public Component {
  VALKOR_COMPONENT(AudioListener, Component)
};

}  // namespace valkor
