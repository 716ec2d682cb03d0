/*
 * Moves the tracer by Speed times the frame's duration, so its pace doesn't depend on the frame
 * rate, and schedules its own destruction only where no PooledEffect is attached.
 */
#include "game/weapons/projectile_move.h"

#include <algorithm>

#include "game/weapons/effect_pool.h"

namespace valkor {

void ProjectileMove::onStart() {
  if (!getComponent<PooledEffect>()) world().destroy(&object(), std::max(lifeTime, 0.f));
}

void ProjectileMove::onFrame() {
  Transform& t = transform();
  t.setPosition(t.position() + t.forward() * (Speed * static_cast<float>(world().time().deltaTime)));
}

}  // namespace valkor
