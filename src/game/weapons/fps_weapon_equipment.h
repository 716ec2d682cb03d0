#pragma once
// A weapon held in the hands: what a bot's weapon needs to know of it.

#include "engine/engine.h"

namespace valkor {

class FPSWeaponEquipment : public Component {
  VALKOR_COMPONENT(FPSWeaponEquipment, Component)

 public:
  bool InfinityAmmo = false;
  bool IsVisible = true;  // shows its first-person model
};

}  // namespace valkor
