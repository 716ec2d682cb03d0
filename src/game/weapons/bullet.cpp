/*
 * Each effect stamps real time when it begins and compares against that stamp every frame; only
 * the bullet's drift follows deltaTime.
 */
#include "game/weapons/bullet.h"

namespace valkor {

void Bullet::onStart() { startTime = world().time().realtimeSinceStartup; }

void Bullet::onFrame() {
  if (world().time().realtimeSinceStartup - startTime >= 2) {
    world().destroy(&object());
    return;
  }
  Transform& t = transform();
  t.setPosition(t.position() + t.forward() * (0.8f * static_cast<float>(world().time().deltaTime)));
}

// Stamped on enable, so each reactivation gets a full 1.5 s.
void Head::onEnable() { waiteTime = world().time().realtimeSinceStartup; }

void Head::onFrame() {
  if (world().time().realtimeSinceStartup - waiteTime >= 1.5) object().setActive(false);
}

}  // namespace valkor
