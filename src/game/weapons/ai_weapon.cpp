/*
 * Switches an attached weapon to bot use through its own flags; an item without a weapon component
 * changes nothing and keeps the previous EquippedWeapon.
 */
#include "game/weapons/ai_weapon.h"

#include "engine/audio_source.h"
#include "game/weapons/fps_weapon_equipment.h"

namespace valkor {

void AIWeapon::OnAttached(Ref<SceneObject> item) {
  SceneObject* o = item.get();
  auto* weapon = o ? o->getComponent<FPSWeaponEquipment>() : nullptr;
  if (!weapon) return;
  weapon->InfinityAmmo = true;
  weapon->IsVisible = false;
  if (auto* sound = o->getComponent<AudioSource>()) sound->setEnabled(false);
  EquippedWeapon = weapon;
}

}  // namespace valkor
