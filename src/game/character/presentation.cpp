/*
 * Both helpers walk whole object trees, the first through component searches, the second by
 * recursion over matching child names.
 */
#include "game/character/presentation.h"

#include "engine/physics.h"
#include "engine/renderer.h"

namespace valkor {

void setRenderersAndCollidersEnabled(SceneObject& o, bool enable) {
  for (Renderer* r : o.getComponentsInChildren<Renderer>(true)) r->setEnabled(enable);
  for (Collider* c : o.getComponentsInChildren<Collider>(true)) c->setEnabled(enable);
}

void copyPose(SceneObject& from, SceneObject& body, vec3 push) {
  body.transform.setPosition(from.transform.position());
  body.transform.setRotation(from.transform.rotation());
  if (auto* rb = body.getComponent<Rigidbody>()) rb->addForce(push * 5.f, ForceMode::VelocityChange);
  // Parents are placed before children, since moving a parent later would carry them along. The
  // first namesake wins, and push is passed on unscaled so the factor 5 applies once per body.
  for (SceneObject* child : body.children())
    for (SceneObject* source : from.children())
      if (source->name == child->name) {
        copyPose(*source, *child, push);
        break;
      }
}

}  // namespace valkor
