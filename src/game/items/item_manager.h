#pragma once
// The item manager of a scene (Valkor::itemManager): numbers the definitions of its list, gives
// each its id (Suffix followed by the list position), keeps the first-person model of each and
// answers look-ups. Ids are a pure function of the list order, which is why the shipped list is
// append-only: inventory texts carry them. The definitions need no registration for network
// spawning: a spawn names its template, and every peer installs the same templates.

#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class ItemData;
class FPSItemEquipment;

class ItemManager : public Component {
  VALKOR_COMPONENT(ItemManager, Component)

 public:
  std::vector<Ref<ItemData>> ItemsList;
  std::map<int, Ref<FPSItemEquipment>> ItemEquipments;
  std::string Suffix = "VK";
  int itemCount = 0;

  // Look-ups in list order; the first match wins. None or -1 when nothing matches.
  ItemData* GetItem(int index) const;
  FPSItemEquipment* GetFPSitem(int index) const;
  int GetIndexByID(const std::string& id) const;
  int GetIndexByName(const std::string& name) const;
  ItemData* GetItemDataByID(const std::string& id) const;
  ItemData* GetItemDataByName(const std::string& name) const;
  int GetItemIndexByItemData(const ItemData* item) const;
  // The definition itself (not a copy) with the id of `item`.
  ItemData* CloneItemData(const ItemData* item) const;
  ItemData* CloneItemDataByIndex(const std::string& id) const;
  // The definition with a data file's stable key.
  ItemData* itemByKey(const std::string& key) const;

  // Numbers the list (ids, indices, first-person models) and registers the manager.
  void onCreate() override;
  void onDestroy() override;

  // Numbers the list again (a list changed after wake-up).
  void assignIds();
};

}  // namespace valkor
