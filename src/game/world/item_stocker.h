#pragma once
// A storage object (a chest, a stock of supplies): an inventory on no character. The server keeps
// its stacks and every copy shows them through the item-list text it synchronises. On the
// player's device it opens the HUD's trade panel when the player stands next to it and closes the
// panel once the player walks out of reach; the trades are the inventory's (storeInto, takeFrom).
// The player opens it by its interaction, which reaches the server as the "Pickup" message.
//
// Timeline: the trades' "trade" lines.

#include <string>
#include <vector>

#include "game/items/character_inventory.h"

namespace valkor {

class ItemStocker : public NetComponent {
  VALKOR_NET_COMPONENT(ItemStocker, NetComponent)

 public:
  // The list type the trade panel shows the storage's stacks under.
  static constexpr const char* kTradeType = "Stock";

  Ref<CharacterInventory> inventory;  // on the same object when left empty
  std::vector<CharacterInventory::StarterItem> StartItems;  // what the server puts in at start
  Synced<std::string> SyncItemdata{this, std::string(), &ItemStocker::OnItemdata};

  static void describeNet(NetOps<ItemStocker>& n);
  static void describe(Ops<ItemStocker>& ops);

  // The interaction of a character (the "Pickup" message, on the server): a character within
  // reach has the storage opened on its owner's device.
  void Pickup(Ref<SceneObject> character);

  // The player's character's inventory on this device, or none.
  CharacterInventory* playerInventory() const;
  // On the player's device: opens the trade panel on this storage (a second call closes it, as
  // the HUD's does); false when the player's character is missing or out of reach.
  bool Open();
  bool opened() const { return opened_; }

  void OnItemdata(std::string text);

  void onCreate() override;
  void onStartServer() override;
  void onStartClient() override;
  void onFrame() override;

 private:
  bool opened_ = false;
  int sentCount_ = -1;  // the inventory's UpdateCount when its text was last synchronised
};

}  // namespace valkor
