/*
 * Holds the list of item definitions and answers lookups by index, id, name and key. Creation
 * registers the manager with the world and numbers the list; the other lookups rely on those ids.
 * Failed lookups give -1 or null, and a -1 passed on to GetItem comes out as null.
 */
#include "game/items/item_manager.h"

#include "game/core/valkor.h"
#include "game/items/item_data.h"
#include "game/items/item_equipment.h"
#include "game/weapons/fps_weapon_equipment.h"

namespace valkor {

void ItemManager::onCreate() {
  Valkor& v = Valkor::of(world());
  // The first manager keeps the place; a later one still numbers its own list.
  if (!v.itemManager) v.itemManager = this;
  assignIds();
}

void ItemManager::onDestroy() {
  Valkor& v = Valkor::of(world());
  // Only the registered manager clears the entry, so destroying another leaves it in force.
  if (v.itemManager == this) v.itemManager = nullptr;
}

void ItemManager::assignIds() {
  ItemEquipments.clear();
  itemCount = static_cast<int>(ItemsList.size());
  for (int i = 0; i < itemCount; ++i) {
    ItemData* d = ItemsList[static_cast<size_t>(i)].get();
    if (!d) continue;
    // The id is Suffix followed by the list position, so moving an entry changes its id. An empty
    // entry keeps its number: with entry 1 empty, entry 2 still ends in 2.
    d->ItemID = Suffix + std::to_string(i);
    d->ItemIndex = i;
    FPSItemEquipment* fps = d->ItemFPS.get();
    if (!fps) continue;
    fps->ItemID = d->ItemID;
    fps->ItemIndex = i;
    ItemEquipments[i] = fps;
    // The third-person model takes its attack type from the first-person weapon, so the two agree.
    if (auto* weapon = fps->as<FPSWeaponEquipment>())
      if (ItemEquipment* equip = d->ItemEquip.get()) equip->UsingType = weapon->UsingType;
  }
}

ItemData* ItemManager::GetItem(int index) const {
  if (index < 0 || index >= static_cast<int>(ItemsList.size())) return nullptr;
  return ItemsList[static_cast<size_t>(index)].get();
}

FPSItemEquipment* ItemManager::GetFPSitem(int index) const {
  auto it = ItemEquipments.find(index);
  return it == ItemEquipments.end() ? nullptr : it->second.get();
}

int ItemManager::GetIndexByID(const std::string& id) const {
  for (size_t i = 0; i < ItemsList.size(); ++i)
    if (ItemsList[i] && ItemsList[i]->ItemID == id) return static_cast<int>(i);
  return -1;
}

int ItemManager::GetIndexByName(const std::string& name) const {
  for (size_t i = 0; i < ItemsList.size(); ++i)
    if (ItemsList[i] && ItemsList[i]->ItemName == name) return static_cast<int>(i);
  return -1;
}

ItemData* ItemManager::GetItemDataByID(const std::string& id) const { return GetItem(GetIndexByID(id)); }

ItemData* ItemManager::GetItemDataByName(const std::string& name) const { return GetItem(GetIndexByName(name)); }

int ItemManager::GetItemIndexByItemData(const ItemData* item) const { return item ? GetIndexByID(item->ItemID) : -1; }

// Returns the listed definition itself, not a copy, so a change to the result reaches everyone who
// uses that kind.
ItemData* ItemManager::CloneItemData(const ItemData* item) const { return item ? GetItemDataByID(item->ItemID) : nullptr; }

ItemData* ItemManager::CloneItemDataByIndex(const std::string& id) const { return GetItemDataByID(id); }

ItemData* ItemManager::itemByKey(const std::string& key) const {
  for (auto& d : ItemsList)
    if (d && d->key == key) return d.get();
  return nullptr;
}

}  // namespace valkor
