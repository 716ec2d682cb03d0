/*
 * Compares health with the last value seen to start the flash, then fades it within the same
 * frame.
 */
#include "game/hud/screen_damage.h"

#include <cmath>

#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void ScreenDamage::onFrame() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  Image* sprite = DamageSprite.get();
  if (!c || !sprite) return;
  uint8_t hp = c->HP;
  if (hp != latestHP) {
    // latestHP starts at 0, so the first reading cannot flash.
    if (hp < latestHP) alpha = 1;
    latestHP = hp;
  }
  float t = FadeSpeed * static_cast<float>(world().time().deltaTime);
  // Capped at 1 so that a long frame ends at 0 instead of overshooting: 15 * 0.1 s gives 1.5, used
  // as 1.
  t = std::isfinite(t) ? (t < 0 ? 0 : (t > 1 ? 1 : t)) : 0;
  if (!std::isfinite(alpha)) alpha = 0;
  alpha += (0 - alpha) * t;
  sprite->color.a = alpha;
}

}  // namespace valkor
