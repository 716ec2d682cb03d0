#pragma once
// A weapon held in the hands. What the inventory writes into it (the magazine count, the attack
// type) and what a bot's weapon needs to know of it; firing comes with the weapons.

#include "engine/engine.h"
#include "game/weapons/fps_item_equipment.h"

namespace valkor {

class ItemData;

class FPSWeaponEquipment : public FPSItemEquipment {
  VALKOR_COMPONENT(FPSWeaponEquipment, FPSItemEquipment)

 public:
  Ref<ItemData> ItemUsed;  // the ammunition kind taken from the inventory
  bool InfinityAmmo = false;
  int ClipSize = 30;
  int Ammo = 30;
  int AmmoMax = 30;
  int UsingType = 0;
  float Distance = 100;  // ray length; also the holder's primary weapon distance

  // Tells the holding character its primary weapon distance and attack type.
  void onStart() override;
};

}  // namespace valkor
