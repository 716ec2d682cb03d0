#include "game/character/hit_mark.h"

#include <algorithm>
#include <cmath>

namespace valkor {

uint8_t HitMark::zoneDamage(uint8_t damage, float mult, std::optional<float> armour) {
  float factor = armour ? 1.f - std::clamp(*armour, 0.f, 1.f) : 1.f;
  factor = std::clamp(factor, 0.f, 1.f);
  float d = std::trunc(factor * (static_cast<float>(damage) * mult));
  if (!(d > 0)) return 0;  // also NaN
  return static_cast<uint8_t>(std::min(d, 255.f));
}

// Items and their attachment points arrive with the inventory; until then no zone is armoured.
std::optional<float> HitMark::equippedArmour() const { return std::nullopt; }

void HitMark::OnHit(DamagePackage pack) {
  if (DamageManager* dm = DamageManage.get()) dm->ApplyDamage(zoneDamage(pack.Damage, DamageMult, equippedArmour()), pack.Direction, pack.ID, pack.Team);
  if (HitFX) {
    SceneObject* fx = world().instantiate(*HitFX, pack.Position, quat::lookRotation(pack.Normal));
    world().destroy(fx, 3);
  }
}

}  // namespace valkor
