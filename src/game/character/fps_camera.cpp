/*
 * Once per late frame, places the camera for the current view, then moves the first-person item
 * towards its rest position plus aim offset, minus sway. Sway comes from comparing the current
 * axes with the forward directions stored the frame before, which onStart seeds. Without an item
 * view, none of this runs.
 */
#include "game/character/fps_camera.h"

#include <algorithm>

namespace valkor {

namespace {
float factor(float f) { return std::clamp(f, 0.f, 1.f); }
}  // namespace

void FPSCamera::onStart() {
  if (FPSItemView) positionTmpOffset = FPSItemView->transform.localPosition;
  SceneObject* root = object().root();
  rootDirTmp = root->transform.forward();
  fpsDirTmp = transform().forward();
}

void FPSCamera::onLateFrame() {
  SceneObject* item = FPSItemView.get();
  if (!item) return;
  float dt = static_cast<float>(world().time().deltaTime);
  Transform& rig = transform();
  SceneObject* cam = MainCamera ? &MainCamera->object() : nullptr;
  if (!IsThirdView || (zooming && hideWhenScoping)) {
    if (cam) cam->transform.localPosition = vec3::zero();
    item->transform.localScale = vec3::one();
    if (RayPointer) RayPointer->transform.setRotation(rig.rotation());
  } else {
    vec3 third{ThirdViewOffset.x * ThirdViewInvert, ThirdViewOffset.y, ThirdViewOffset.z * ThirdViewZoomMult};
    vec3 free{FreeViewOffset.x * ThirdViewInvert, FreeViewOffset.y, FreeViewOffset.z};
    if (cam) {
      vec3 origin = rig.position() + rig.right() * (ThirdViewOffset.x * ThirdViewInvert);
      // The ray is only as long as the camera's current distance. At 0, as after first person, no
      // ray is cast and the lerp below starts moving the camera out.
      float reach = distance(cam->transform.position(), rig.position());
      SceneObject* own = object().root();
      bool hitWall = false;
      if (reach > 0) {
        physics(world()).raycastAll(origin, -rig.forward(), reach, kAllLayers, hits_);
        for (const RaycastHit& h : hits_)
          if (h.object && h.object->root() != own) {
            cam->transform.setPosition(h.point);
            hitWall = true;
            break;
          }
      }
      if (!hitWall) cam->transform.localPosition = lerp(cam->transform.localPosition, third, dt * 30);
      if (IsFreeView) cam->transform.localPosition = lerp(cam->transform.localPosition, free, dt * 30);
    }
    // Zero scale hides the item while its position keeps updating below.
    item->transform.localScale = vec3::zero();
  }
  if (IsThirdView != isThirdViewTmp) {
    object().root()->sendMessage("OnViewChanged", MessageArg(IsThirdView));
    isThirdViewTmp = IsThirdView;
  }
  Transform& body = object().root()->transform;
  // Turning right 10 degrees in one frame gives about -0.17 * 0.4 = -0.07.
  float h = dot(body.right().normalized(), rootDirTmp.normalized()) * HorizonSway;
  float v = dot(rig.up().normalized(), fpsDirTmp.normalized()) * VerticalSway;
  // While aiming, the sway target is zero, so existing sway fades out instead of snapping.
  if (!(aimOffset == vec3::zero())) h = v = 0;
  rootDirHDot = lerp(rootDirHDot, h, factor(dt * 10));
  rootDirVDot = lerp(rootDirVDot, v, factor(dt * 10));
  swayOffset = {rootDirHDot, rootDirVDot, 0};
  item->transform.localPosition = lerp(item->transform.localPosition, positionTmpOffset - swayOffset + aimOffset, dt * 5);
  // Stored last, since the sway above needs the previous frame's directions.
  rootDirTmp = body.forward();
  fpsDirTmp = rig.forward();
}

}  // namespace valkor
