#pragma once
// The kinds of attachment point on a character and of the equipment hung there.

#include <cstdint>

namespace valkor {

enum class EquipType : int32_t {
  None = 0,
  PrimaryUse = 1,  // the point of the item in the hands
  Head = 2,
  Armor = 3,
  BackPack = 4,
  Foot = 5,
  FPSItemView = 6,  // the first-person point
  PrimaryGun = 7,
  SecondaryGun = 8,
  MeleeWeapon = 9,
  Grenade = 10,
  Use = 11,
  Water = 12,
  Drag = 13,
};

}  // namespace valkor
