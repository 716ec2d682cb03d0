#include "game/weapons/fps_weapon_equipment.h"

#include "game/character/character_system.h"

namespace valkor {

void FPSWeaponEquipment::onStart() {
  SceneObject* root = object().root();
  CharacterSystem* holder = root->getComponent<CharacterSystem>();
  if (!holder) holder = root->getComponentInChildren<CharacterSystem>(true);
  if (!holder) return;
  holder->PrimaryWeaponDistance = Distance;
  holder->object().sendMessage("OnEquipChanged", UsingType);
}

}  // namespace valkor
