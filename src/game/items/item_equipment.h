#pragma once
// The third-person model of an item: what other copies see hanging on a character's attachment
// point, and how a newly picked-up stack of it is equipped.

#include "engine/engine.h"
#include "game/items/equip_type.h"

namespace valkor {

class ItemEquipment : public Component {
  VALKOR_COMPONENT(ItemEquipment, Component)

 public:
  EquipType itemType = EquipType::None;
  bool AutoToggle = false;  // a newly equipped stack goes straight into the hands
  bool AutoEquip = false;   // a newly added stack is equipped at once
  int UsingType = -1;       // the attack type; -1 or below for none
  int Armor = 0;
  int InventoryPlus = 0;
  Ref<SceneObject> EffectPoint;
};

}  // namespace valkor
