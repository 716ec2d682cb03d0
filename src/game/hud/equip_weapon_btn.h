#pragma once
// A button that takes the item of one equipped slot into the hands (an item already in the hands
// is equipped again, never put away).

#include <string>

#include "engine/engine.h"

namespace valkor {

class EquipWeaponBtn : public Component {
  VALKOR_COMPONENT(EquipWeaponBtn, Component)

 public:
  Ref<SceneObject> Equipped;  // the equipped-slot view whose current item it toggles
  std::string Key;            // key code setting; not read

  // Button callback: the playing character's inventory takes the slot view's current stack (a
  // HUD shortcut's or an equipped-column slot's) into the hands; an empty slot does nothing.
  void EquippedWeapon();
};

}  // namespace valkor
