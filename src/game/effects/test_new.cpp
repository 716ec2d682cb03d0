/*
 * Copies the template ahead of the player, keeping the template's local rotation, not the
 * player's.
 */
#include "game/effects/test_new.h"

namespace valkor {

void TestNew::onEnable() {
  SceneObject* o = obj.get();
  SceneObject* p = player.get();
  if (!o || !p) return;
  Transform& t = p->transform;
  world().instantiate(*o, t.position() + t.forward() * 5, o->transform.localRotation);
}

}  // namespace valkor
