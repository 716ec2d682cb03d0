/*
 * Server-side pickup: the character is sent a reference to this item before the item is removed.
 */
#include "game/world/item_backpack.h"

namespace valkor {

void ItemBackpack::Pickup(Ref<SceneObject> character) {
  SceneObject* who = character.get();
  if (!who || !isServer() || taken()) return;
  takeOnce();
  who->sendMessage("PickupItemBackpackCallback", Ref<ItemData>(this));
  RemoveItem();
}

}  // namespace valkor
