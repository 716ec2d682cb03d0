#pragma once
// A dropped backpack: a world item whose contents are an item-list text. Picked up, it hands the
// whole text to the picking character and removes itself.

#include <string>
#include <vector>

#include "game/items/item_collector.h"
#include "game/items/item_data.h"

namespace valkor {

class ItemBackpack : public ItemData {
  VALKOR_NET_COMPONENT(ItemBackpack, ItemData)

 public:
  std::vector<ItemCollector> Items;
  std::string SyncItemdata;  // the contents as an item-list text

  void SetDropItem(std::string itemdata) { SyncItemdata = std::move(itemdata); }
  void Pickup(Ref<SceneObject> character) override;
};

}  // namespace valkor
