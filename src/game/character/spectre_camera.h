#pragma once
// The spectator camera: looks at a dead body (or its ragdoll) from an offset, turning toward it.

#include "engine/camera.h"
#include "engine/engine.h"

namespace valkor {

// On a dead body that is shown as a ragdoll: the object the ragdoll is.
class RagdollReplace : public Component {
  VALKOR_COMPONENT(RagdollReplace, Component)

 public:
  Ref<SceneObject> Ragdoll;
};

class SpectreCamera : public Component {
  VALKOR_COMPONENT(SpectreCamera, Component)

 public:
  vec3 LookAtPosition{};
  vec3 PositionOffset{0, 2, 3};
  Ref<SceneObject> LookAtObject;
  bool useragdoll = false;
  bool lookAtSomething = false;
  Ref<AudioListener> audioList;

  void LookingAtObject(SceneObject* obj) { LookAtObject = obj; }
  void LookingAt(vec3 position) { LookAtPosition = position; }
  // Enables or disables the camera and its audio listener.
  void Active(bool active);

  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
