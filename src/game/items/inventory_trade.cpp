// Trades between a character's inventory and a storage object's. The storage's stacks live on
// the server (no client controls a storage) and reach the other copies through the storage's own
// synchronised item-list text; the character's stacks live on its controlling copy as always.

#include <algorithm>

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/world/item_stocker.h"
#include "net/network_manager.h"

namespace valkor {

// The owner's copy asks this before a trade and the server asks it again with its own positions.
// An inventory with a character is never a storage, and a dead character cannot trade. Distances
// are compared squared, limit included: an offset of (2, 1, 2) gives 9 and passes, (2, 2, 2) gives
// 12 and fails.
bool CharacterInventory::canTradeWith(const CharacterInventory& storage) const {
  if (&storage == this || storage.character) return false;
  if (character && !character->IsAlive) return false;
  return (storage.transform().position() - transform().position()).sqrMagnitude() <= kTradeReach * kTradeReach;
}

// The items leave the character's stack here, before the server has agreed. On the server the
// storage is filled at once; a client sends a command, and CmdStoreItem gives the items back when
// the storage is out of reach.
bool CharacterInventory::storeInto(CharacterInventory& storage, const ItemStack& stack, int num) {
  if (!stack || !stack->Item || num < 1 || !canTradeWith(storage)) return false;
  if (std::find(Items.begin(), Items.end(), stack) == Items.end()) return false;
  // A client can name the storage only by its network id, so this must be tested before anything
  // is taken off the stack.
  if (!isServer() && storage.netId() == 0) return false;
  // Id, definition and numtag are copied first because takeFromStack removes a stack that runs
  // empty.
  std::string itemid = stack->Item->ItemID;
  Ref<ItemData> def = stack->Item;
  int numtag = stack->NumTag;
  bump();
  // From here on the count is what really came off, not what was asked for, so the storage cannot
  // gain more than the character lost.
  int moved = takeFromStack(stack, num);
  if (moved < 1) return false;
  if (isServer()) {
    storeOnServer(storage, itemid, numtag, moved);
  } else {
    timeline(world(), "trade", fmt::format("{} store {} x{}", quote(whoName()), def->timelineKey(), moved));
    command(&CharacterInventory::CmdStoreItem, storage.netId(), itemid, numtag, moved);
  }
  return true;
}

// Nothing changes on a client here: true means only that the request was sent, and the items come
// later from the server.
bool CharacterInventory::takeFrom(CharacterInventory& storage, const ItemStack& stack, int num) {
  if (!stack || !stack->Item || num < 1 || !canTradeWith(storage)) return false;
  if (std::find(storage.Items.begin(), storage.Items.end(), stack) == storage.Items.end()) return false;
  // Asking for 10 of a stack of 4 requests 4.
  int n = std::min(num, stack->Num);
  if (n < 1) return false;
  if (isServer()) {
    takeOnServer(storage, stack->Item->ItemID, stack->NumTag, n);
  } else {
    if (storage.netId() == 0) return false;
    command(&CharacterInventory::CmdTakeItem, storage.netId(), stack->Item->ItemID, stack->NumTag, n);
  }
  return true;
}

void CharacterInventory::openStorageForOwner(const CharacterInventory& storage) {
  if (isServer() && storage.netId() != 0) openOnOwner(storage.netId());
}

void CharacterInventory::TargetOpenStorage(uint32_t storage) {
  SceneObject* o = storage ? NetworkManager::of(world()).spawnedObject(storage) : nullptr;
  if (ItemStocker* s = o ? o->getComponent<ItemStocker>() : nullptr) s->Open();
}

// This may return a character's inventory as well; canTradeWith in the two commands turns that
// away.
CharacterInventory* CharacterInventory::tradeStorage(uint32_t storage) const {
  SceneObject* o = storage ? NetworkManager::of(world()).spawnedObject(storage) : nullptr;
  return o ? o->getComponent<CharacterInventory>() : nullptr;
}

// Does not check the reach: storeInto and CmdStoreItem have done so before they call it.
void CharacterInventory::storeOnServer(CharacterInventory& storage, const std::string& itemid, int numtag, int num) {
  ItemManager* m = manager();
  ItemData* def = m ? m->GetItemDataByID(itemid) : nullptr;
  if (!def) return;
  storage.AddItemByItemDataNoLimit(def, num, numtag, -1);
  timeline(world(), "trade", fmt::format("{} store {} x{} in {}", quote(whoName()), def->timelineKey(), num,
                                         quote(storage.object().name)));
}

void CharacterInventory::takeOnServer(CharacterInventory& storage, const std::string& itemid, int, int num) {
  // The stack is looked up afresh by item id, since a handle from the client's copy means nothing
  // here. This shared handle keeps the record alive even if the stack leaves the list below.
  ItemStack s = storage.findStack(itemid);
  if (!s) return;
  Ref<ItemData> def = s->Item;
  storage.bump();
  int taken = storage.takeFromStack(s, num);
  if (taken < 1) return;
  timeline(world(), "trade", fmt::format("{} take {} x{} from {}", quote(whoName()), def->timelineKey(), taken,
                                         quote(storage.object().name)));
  // Only what the storage gave up is handed over, which keeps the total right when another player
  // has emptied part of the stack in the meantime.
  giveToOwner(itemid, s->NumTag, taken);
}

void CharacterInventory::CmdStoreItem(uint32_t storage, std::string itemid, int numtag, int num) {
  ItemManager* m = manager();
  ItemData* def = m ? m->GetItemDataByID(itemid) : nullptr;
  if (!def || num < 1) {
    world().log().warning(fmt::format("refused a store from {}: item \"{}\" or count {} is not valid", whoName(),
                                      itemid, num));
    return;
  }
  CharacterInventory* into = tradeStorage(storage);
  if (!into || !canTradeWith(*into)) {
    // The owner's copy has already taken the items off: they go back rather than being lost.
    world().log().warning(fmt::format("refused a store from {}: no storage {} within reach", whoName(), storage));
    giveToOwner(itemid, numtag, num);
    return;
  }
  storeOnServer(*into, itemid, numtag, num);
}

// A refusal needs no hand-back, unlike a store, because takeFrom has changed nothing on the
// client.
void CharacterInventory::CmdTakeItem(uint32_t storage, std::string itemid, int numtag, int num) {
  CharacterInventory* from = tradeStorage(storage);
  if (num < 1 || !from || !canTradeWith(*from)) {
    world().log().warning(fmt::format("refused a take by {}: no storage {} within reach or count {}", whoName(),
                                      storage, num));
    return;
  }
  takeOnServer(*from, itemid, numtag, num);
}

}  // namespace valkor
