#pragma once
// A simple shop drawn in the immediate-mode layer: one row per item with its picture, its name and
// a "Buy" button that gives one of it to the local player's character, free of charge.

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class CharacterSystem;

class ItemShop : public Component {
  VALKOR_COMPONENT(ItemShop, Component)

 public:
  // An item on sale, as the item definitions name it.
  struct Entry {
    std::string ItemName;
    std::string ImageSprite;
    std::string key;  // the item's stable key in the item list
  };
  std::vector<Entry> Items;
  // Puts one of the item into the character's inventory (AddItemByItemData(item, 1, -1, -1));
  // the inventory sets it. Unset: a purchase gives nothing.
  std::function<void(CharacterSystem&, const Entry&)> AddItem;

  void onInterface() override;
};

}  // namespace valkor
