#pragma once
// One item slot of every item view: the ground grid, the inventory and trade lists, the equipped
// slots. It reads its stack through a weak handle, so a slot never keeps a stack alive that its
// inventory has removed: once the stack is gone the slot draws nothing.

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/items/item_collector.h"

namespace valkor {

class CharacterInventory;

class GUIItemCollector : public Component {
  VALKOR_COMPONENT(GUIItemCollector, Component)

 public:
  std::weak_ptr<ItemCollector> Item;
  Ref<Image> Icon;
  Ref<Text> Num;
  Ref<Text> Name;
  Ref<Text> AmmoNum;
  bool UpdateEnabled = true;
  Ref<CharacterInventory> currentInventory;
  std::string Type;  // the list the slot belongs to ("Ground", "Inventory", ...)
  std::string info;  // the last ammunition line shown

  void SetItemCollector(const ItemStack& item) { Item = item; }
  // The stack in the slot, or none once its inventory let go of it.
  ItemStack stack() const { return Item.lock(); }
  // Draws the slot from its stack (what every physics step does while UpdateEnabled).
  void refresh();

  void onPhysicsStep() override {
    if (UpdateEnabled) refresh();
  }
};

}  // namespace valkor
