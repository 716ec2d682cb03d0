/*
 * Each frame settles on a point to look at, turns toward it and then moves to the offset from it.
 * Without a LookAtObject the camera keeps its pose.
 */
#include "game/character/spectre_camera.h"

#include "game/core/valkor.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void SpectreCamera::onStart() {
  if (PlayerManager* pm = Valkor::of(world()).playerManager.get()) pm->Spectre = this;
  LookAtPosition = transform().position() + transform().forward() * 10.f;
  if (!audioList) audioList = getComponent<AudioListener>();
}

void SpectreCamera::Active(bool active) {
  if (auto* cam = getComponent<Camera>()) cam->setEnabled(active);
  if (AudioListener* a = audioList.get()) a->setEnabled(active);
}

void SpectreCamera::onFrame() {
  lookAtSomething = false;
  if (SceneObject* o = LookAtObject.get()) {
    lookAtSomething = true;
    if (!useragdoll) LookAtPosition = o->transform.position();
    if (auto* r = o->getComponent<RagdollReplace>()) {
      // From here on the point comes from the ragdoll, not the object; if the ragdoll is gone, the
      // last point stays.
      useragdoll = true;
      if (SceneObject* doll = r->Ragdoll.get()) LookAtPosition = doll->transform.position();
    }
  }
  if (!lookAtSomething) return;
  float dt = static_cast<float>(world().time().deltaTime);
  vec3 dir = LookAtPosition - transform().position();
  // The turn covers a share of the remaining angle, 0.2 at a frame time of 0.02. A near-zero
  // direction is skipped because it defines no rotation.
  if (dir.sqrMagnitude() > 1e-8f) transform().setRotation(slerp(transform().rotation(), quat::lookRotation(dir), dt * 10));
  transform().setPosition(LookAtPosition + PositionOffset);
}

}  // namespace valkor
