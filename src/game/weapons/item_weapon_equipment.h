#pragma once
// The third-person models of held items, as the other players' copies see them: a weapon shows
// its muzzle flash and tracers for every shot it hears of, a toggle item (a light) switches on and
// off.

#include <string>
#include <vector>

#include "game/items/item_equipment.h"

namespace valkor {

class AudioSource;
class CharacterSystem;

class ItemWeaponEquipment : public ItemEquipment {
  VALKOR_COMPONENT(ItemWeaponEquipment, ItemEquipment)

 public:
  Ref<CharacterSystem> character;
  Ref<AudioSource> audioSource;
  std::string SoundFire;
  std::vector<std::string> DamageSound;
  Ref<SceneObject> MuzzleFX, ProjectileFX;

  // The visual shot: sound, flash, and for a single pellet its tracer along the seeded ray.
  void Action(vec3 direction, int num, int spread, uint8_t seed);
  void onStart() override;
};

class ItemToggleEquipment : public ItemEquipment {
  VALKOR_COMPONENT(ItemToggleEquipment, ItemEquipment)

 public:
  Ref<CharacterSystem> character;
  Ref<AudioSource> audioSource;
  std::string SoundFire;
  std::vector<std::string> DamageSound;
  Ref<SceneObject> ItemToggle;
  bool IsActive = false;

  void Action(vec3 direction, int num, int spread, uint8_t seed);
  void onStart() override;
};

}  // namespace valkor
