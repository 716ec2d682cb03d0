#pragma once
// One stack of an inventory. Stacks are shared by handle: the inventory's list, the attachment
// point that shows a stack and the held item all name the same record, so a count written by one
// is seen by the others.

#include <memory>

#include "engine/engine.h"

namespace valkor {

class ItemData;

struct ItemCollector {
  Ref<ItemData> Item;  // the definition of the kind in the slot
  int Num = 0;
  int NumTag = -1;  // for weapons the rounds in the magazine
  bool Active = false;
  int Shortcut = -1;
  int EquipIndex = -1;  // the attachment point the stack hangs on
  int EquipMod = -1;
  bool InUse = false;  // the stack whose first-person model is held
  int InventoryIndex = 0;
  int ItemIndex = 0;

  // Empties the slot; Num, Active and EquipMod keep their values.
  void Clear() {
    Item = nullptr;
    InUse = false;
    NumTag = -1;
    Shortcut = -1;
    EquipIndex = -1;
    InventoryIndex = -1;
    ItemIndex = -1;
  }
};

using ItemStack = std::shared_ptr<ItemCollector>;

}  // namespace valkor
