#pragma once
// The camera rig inside a character: places the camera for first- or third-person view, keeps the
// third-person camera out of walls, and lets the first-person item view sway and move to its aiming
// position. The first-person controller turns the rig by the look input.

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace valkor {

class FPSCamera : public Component {
  VALKOR_COMPONENT(FPSCamera, Component)

 public:
  vec3 ThirdViewOffset{1, 0, -2};
  vec3 FreeViewOffset{0, 0, -10};
  float ThirdViewZoomMult = 1;
  int ThirdViewInvert = 1;  // 1: camera right of the character, -1: left
  Ref<Camera> MainCamera;
  Ref<SceneObject> FPSItemView;
  Ref<SceneObject> RayPointer;
  float HorizonSway = 0.4f;
  float VerticalSway = 0.4f;
  vec3 aimOffset{};
  bool IsThirdView = false;
  bool IsFreeView = false;
  bool zooming = false;
  bool hideWhenScoping = false;
  vec3 swayOffset{};
  vec3 positionTmpOffset{};
  vec3 rootDirTmp{0, 0, 1};
  vec3 fpsDirTmp{0, 0, 1};
  float rootDirHDot = 0;
  float rootDirVDot = 0;
  vec3 rootDifPos{};
  bool isThirdViewTmp = false;

  void Aim(vec3 offset) { aimOffset = offset; }
  void Zoom() {}

  void onStart() override;
  void onLateFrame() override;

 private:
  std::vector<RaycastHit> hits_;
};

}  // namespace valkor
