#pragma once
// A character's inventory: its stacks in order, its attachment points, the two text forms that
// carry them (the item-list text and the equipment text), pickups, counting, removal, dropping and
// equipping.
//
// The stacks are kept by the copy that controls the character (the player's own device, the
// server for a bot): pickups reach that copy as targeted calls, and it tells the server what to
// drop and what it shows. The server takes a client's word for what its inventory holds, so the
// commands below check only what the server can: the shape of what arrives, counts, the
// character's own position, and that a whole-inventory drop comes from a dead character.

#include <string>
#include <vector>

#include "game/character/character_system.h"
#include "game/items/item_collector.h"

namespace valkor {

class ItemData;
class ItemEquipment;
class ItemManager;
class ItemSticker;
class FPSItemEquipment;

class CharacterInventory : public NetComponent {
  VALKOR_NET_COMPONENT(CharacterInventory, NetComponent)

 public:
  // What a character is given when it respawns, and a bot before it starts to fight.
  struct StarterItem {
    Ref<ItemData> Item;
    int Num = 1;
  };
  static constexpr size_t kStickerTextCap = 256;
  static constexpr size_t kItemTextCap = 4096;

  Ref<CharacterSystem> character;
  std::vector<Ref<ItemSticker>> itemStickers;  // the attachment points, in a fixed order
  std::vector<ItemStack> Items;
  Synced<std::string> StickerTextData{this, std::string(), &CharacterInventory::OnInventoryChanged};
  Synced<int> UpdateCount{this, 0};
  bool IsReady = false;  // the equipment text is authoritative
  int LateUpdateCount = 0;
  bool Limited = false;
  int LimitedSlot = 0;
  Ref<ItemSticker> stickerTarget;  // the point the next pickup goes to, chosen by the view
  Ref<ItemSticker> FPSObject;      // the first-person point
  Ref<FPSItemEquipment> FPSEquipment;
  Ref<ItemEquipment> TDEquipment;
  ItemStack previousPrimaryItem;
  ItemStack collectorAttachedTemp;  // the stack whose first-person model is held
  std::vector<StarterItem> StarterItems;

  CharacterInventory() = default;
  // A copy has the template's set-up and no stacks of its own.
  CharacterInventory(const CharacterInventory& o);

  static void describeNet(NetOps<CharacterInventory>& n);
  static void describe(Ops<CharacterInventory>& ops);

  // Text forms.
  std::string GetItemDataText() const;
  void SetItemsFromText(const std::string& text);
  void AddItemFromText(const std::string& text);
  std::string GenStickerTextData() const;
  void UpdateInventoryToAll();

  // Adding, counting, removing.
  ItemStack AddItemByItemDataNoLimit(ItemData* item, int num, int numtag, int shortcut);
  bool AddItemTest(ItemData* item, int num) const;
  ItemStack AddItemByItemData(ItemData* item, int num, int numtag, int shortcut);
  int GetItemNum(const ItemData* item) const;
  // The inventory holds at least `need` of the item's kind (a need of 0 or less always holds).
  bool CheckItem(const ItemData* item, int need) const;
  bool RemoveItem(const ItemData* item, int num);
  bool RemoveItemByCollector(const ItemStack& stack, int num);
  bool DropItemByCollector(const ItemStack& stack, int num);
  bool DropItem(const ItemData* item, int num, int numtag);
  bool DropItemBySticker(ItemSticker* point);
  void DropItemBySameEquipType(const ItemData* definition);
  void HandOutStarterItems();
  // Empties every stack and point.
  void removeAllItems();
  // The first stack of a kind, or none.
  ItemStack findStack(const std::string& itemId) const;

  // Equipping.
  void EquipItemByCollector(const ItemStack& stack);
  void EquipItem(const ItemStack& stack);
  void EquipItemToStickerByCollector(const ItemStack& stack, ItemSticker* point);
  // The inventory view's drop of one equipped point's stack onto another point: when `to` is of
  // the stack's equipment type the two points trade their stacks (an empty `to` takes the stack
  // and `from` is left empty) and the new equipment text goes to the server. False, and nothing
  // changes, when `from` shows no stack, the types do not match or a point is not this
  // inventory's. A stack in the hands stays in the hands and hidden on its new point.
  bool swapStickers(ItemSticker* from, ItemSticker* to);
  void AttachSticker(ItemSticker* point, ItemEquipment* model);
  void ToggleUseEquipped(const ItemStack& stack);
  // Takes the stack off its attachment point (and out of the hands) back into the bag; the new
  // equipment text goes to the server. False when the stack is not this inventory's or hangs on
  // no point.
  bool UnequipItem(const ItemStack& stack);
  void EquipPrimaryItem(const ItemStack& stack);
  void AttachFPSItemViewAndCollector(FPSItemEquipment* model, const ItemStack& stack);

  // Pickups: the server's side (named messages from world items) and the owner's (targeted calls).
  void PickupItemCallback(Ref<ItemData> item);
  void PickupItemBackpackCallback(Ref<ItemData> backpack);
  void TargetReciveItem(std::string itemid, int numtag, int num);
  void TargetReciveItemBackpack(std::string text);
  // The nearest world item within `reach` of the character, or none (a grid query, not a walk;
  // ties go to the item that registered first in its cell).
  ItemData* nearestWorldItem(float reach) const;
  // Every world item within `radius` of the character, nearest first (ties in the order they
  // registered), into `out` (cleared first; its capacity is kept).
  void GetAllItemAround(float radius, std::vector<ItemData*>& out) const;
  // The interaction with the nearest world item within reach: false when there is none. Runs on
  // the server (the host's own player, a bot, or a client's CmdPickupNearest).
  bool pickupNearest(float reach = kPickupReach);
  // The interact press of the controlling copy: the server picks up the nearest world item.
  void requestPickup() { command(&CharacterInventory::CmdPickupNearest); }
  static constexpr float kPickupReach = 2.5f;

  // Trades with a storage object's inventory (an inventory on no character: a chest, a stock),
  // from the copy that controls this character. storeInto moves `num` of the stack into the
  // storage, takeFrom asks for `num` of one of the storage's stacks; false, and nothing changes,
  // for an empty stack or count, an inventory that is a character's, or a storage out of reach.
  // The server keeps the storage's stacks: it checks the storage and the reach again with its own
  // copy of the character, changes the storage, and sends what is taken to the owner as a pickup
  // is sent; a store it refuses goes back to the owner, so nothing is lost.
  static constexpr float kTradeReach = 3.f;
  bool storeInto(CharacterInventory& storage, const ItemStack& stack, int num);
  bool takeFrom(CharacterInventory& storage, const ItemStack& stack, int num);
  // Within kTradeReach of the storage, and the storage is one (not a character's inventory).
  bool canTradeWith(const CharacterInventory& storage) const;
  // On the server: the owner's device opens the trade panel on `storage` (its storage object's
  // own opening, which checks the reach again there).
  void openStorageForOwner(const CharacterInventory& storage);
  void TargetOpenStorage(uint32_t storage);

  // Commands.
  void CmdUpdateOtherInventory(std::string text);
  void CmdDropitem(std::string itemid, int numtag, int num, vec3 position, quat rotation);
  void CmdPickupNearest();
  void CmdStoreItem(uint32_t storage, std::string itemid, int numtag, int num);
  void CmdTakeItem(uint32_t storage, std::string itemid, int numtag, int num);

  void OnInventoryChanged(std::string text);

  void onCreate() override;
  void onFrame() override;

  // The name timeline lines use for the character.
  std::string whoName() const;

 private:
  ItemManager* manager() const;
  ItemStack addStack(ItemData* item, int num, int numtag, int shortcut, bool limited);
  int countStacksWithItem() const;
  // The items taken off the stack (0 when nothing could be), the stack removed once empty.
  int takeFromStack(const ItemStack& stack, int num);
  void takeOffPoints(const ItemStack& stack);
  void clearPoint(ItemSticker* point);
  void clearFPSPoint();
  void applyStickerEntries(const std::string& text);
  void sendDrop(const ItemData* definition, int numtag, int num);
  // Items the server gives the owner's copy, as a pickup gives them.
  void giveToOwner(const std::string& itemid, int numtag, int num);
  void openOnOwner(uint32_t storage);
  // The server's side of the trades; `storage` is the storage's network id.
  CharacterInventory* tradeStorage(uint32_t storage) const;
  void storeOnServer(CharacterInventory& storage, const std::string& itemid, int numtag, int num);
  void takeOnServer(CharacterInventory& storage, const std::string& itemid, int numtag, int num);
  // A targeted call to the owner's copy; on the server for a character no connection owns.
  template <class... P, class... A>
  void toOwner(void (CharacterInventory::*fn)(P...), A&&... args);
  bool ownerHere() const;
  bool bump() {
    UpdateCount = UpdateCount.get() + 1;
    return true;
  }

  bool starterHandedOut_ = false;
  int checkedCount_ = -1;      // UpdateCount when the equipment text was last compared
  std::string checkedText_;    // StickerTextData then
};

}  // namespace valkor
