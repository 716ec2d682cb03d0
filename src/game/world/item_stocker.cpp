/*
 * Links one CharacterInventory to the network and to the trade panel. The server fills it at
 * start, and onFrame turns a change of its UpdateCount into a new SyncItemdata text, which the
 * other copies load through OnItemdata. Open runs on the player's device and sets opened_; onFrame
 * then watches the panel and the reach until either ends the trade.
 */
#include "game/world/item_stocker.h"

#include "game/core/valkor.h"
#include "game/items/item_data.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

namespace {
constexpr const char* kTradePanel = "InventoryTrade";
}

void ItemStocker::describeNet(NetOps<ItemStocker>& n) { n.sync(VALKOR_SYNCED(ItemStocker, SyncItemdata), 0); }

void ItemStocker::describe(Ops<ItemStocker>& ops) { ops.message("Pickup", &ItemStocker::Pickup); }

void ItemStocker::Pickup(Ref<SceneObject> character) {
  SceneObject* c = character.get();
  CharacterInventory* user = c ? c->getComponent<CharacterInventory>() : nullptr;
  CharacterInventory* inv = inventory.get();
  // Reach is judged here on the server with the same canTradeWith test that Open and onFrame apply
  // on the device.
  if (!isServer() || !user || !inv || !user->canTradeWith(*inv)) return;
  user->openStorageForOwner(*inv);
}

void ItemStocker::onCreate() {
  if (!inventory) inventory = getComponent<CharacterInventory>();
}

void ItemStocker::onStartServer() {
  CharacterInventory* inv = inventory.get();
  if (!inv) return;
  for (const CharacterInventory::StarterItem& s : StartItems)
    if (s.Item) inv->AddItemByItemDataNoLimit(s.Item.get(), s.Num, -1, -1);
}

void ItemStocker::onStartClient() {
  // Loads the text that is already there when this copy starts, as after a late join.
  if (!isServer()) OnItemdata(SyncItemdata.get());
}

void ItemStocker::OnItemdata(std::string text) {
  // The server's stacks are the ones the text is made from.
  if (isServer()) return;
  if (CharacterInventory* inv = inventory.get()) inv->SetItemsFromText(text);
}

CharacterInventory* ItemStocker::playerInventory() const {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  return c ? c->getComponent<CharacterInventory>() : nullptr;
}

bool ItemStocker::Open() {
  CharacterInventory* inv = inventory.get();
  CharacterInventory* player = playerInventory();
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (!inv || !player || !hud || !player->canTradeWith(*inv)) return false;
  hud->OpenSecondInventory(*inv, kTradeType);
  // Read back from the HUD because a second call closes the panel; Open still returns true then.
  opened_ = hud->IsPanelOpened(kTradePanel);
  return true;
}

void ItemStocker::onFrame() {
  CharacterInventory* inv = inventory.get();
  if (!inv) return;
  // sentCount_ starts at -1, so a count of 0 already sends a first text.
  if (isServer() && inv->UpdateCount.get() != sentCount_) {
    sentCount_ = inv->UpdateCount;
    SyncItemdata = inv->GetItemDataText();
  }
  if (!opened_) return;
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (!hud || !hud->IsPanelOpened(kTradePanel)) {
    opened_ = false;
    return;
  }
  CharacterInventory* player = playerInventory();
  if (!player || !player->canTradeWith(*inv)) {
    hud->CloseSecondInventory();
    opened_ = false;
  }
}

}  // namespace valkor
