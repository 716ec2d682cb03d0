#include "game/items/item_data.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/items/world_item_index.h"

namespace valkor {

void ItemData::describeNet(NetOps<ItemData>& n) {
  n.sync(VALKOR_SYNCED(ItemData, Quantity), 0);
  n.sync(VALKOR_SYNCED(ItemData, NumTag), 1);
}

void ItemData::describe(Ops<ItemData>& ops) {
  ops.message("Pickup", &ItemData::Pickup);
  ops.message("GetInfo", &ItemData::onGetInfo);
  ops.message("OnNetworkDestroy", &ItemData::onNetworkDestroy);
}

void ItemData::SetupDrop(int numtag, int num) {
  NumTag = numtag;
  Quantity = num;
}

bool ItemData::takeOnce() {
  if (taken_) return false;
  taken_ = true;
  return true;
}

void ItemData::Pickup(Ref<SceneObject> character) {
  SceneObject* who = character.get();
  if (!who || !isServer() || taken_) return;
  if (who->sendMessage("PickupItemCallback", Ref<ItemData>(this)) == 0) {
    world().log().error("PickupItemCallback has no receiver on " + who->name);
    return;
  }
  takeOnce();
  RemoveItem();
}

std::string ItemData::GetInfo() const { return fmt::format("Press F to Pickup\n{} x {}", ItemName, Quantity.get()); }

void ItemData::RemoveItem() {
  if (announced_ && isServer()) timeline(world(), "item", timelineKey() + " removed");
  announced_ = false;
  world().destroy(&object());
}

// Every copy tells its timeline of the world items it sees come and go.
void ItemData::onStart() {
  NetIdentity* id = identity();
  if (!id || id->netId == 0) return;
  announced_ = true;
  indexSlot_ = WorldItemIndex::of(world()).add(this, transform().position());
  timeline(world(), "item", timelineKey() + " spawned");
}

void ItemData::onDestroy() {
  if (indexSlot_ >= 0) WorldItemIndex::of(world()).remove(indexSlot_);
  indexSlot_ = -1;
}

// A client tells of the items the server removes; copies that go with the connection or the world
// are not told of.
void ItemData::onNetworkDestroy() {
  if (announced_ && !isServer()) timeline(world(), "item", timelineKey() + " removed");
  announced_ = false;
}

}  // namespace valkor
