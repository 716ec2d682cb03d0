/*
 * Binds a slot view to one attachment point of the player's character. Each frame looks the point
 * up again through player manager, character and inventory, and hands its stack to the slot that
 * draws it. A drop repeats the lookup and asks the inventory to swap two points.
 */
#include "game/hud/gui_item_equipped.h"

#include "game/core/single_instance.h"
#include "game/core/valkor.h"
#include "game/hud/drag_icon_handdle.h"
#include "game/hud/gui_item_collector.h"
#include "game/items/character_inventory.h"
#include "game/items/item_sticker.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void GUIItemEquipped::onCreate() {
  if (!GUIItem) GUIItem = getComponent<GUIItemCollector>();
}

CharacterInventory* GUIItemEquipped::inventory() const {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  return c ? c->getComponent<CharacterInventory>() : nullptr;
}

ItemSticker* GUIItemEquipped::point() const {
  CharacterInventory* inv = inventory();
  // With 5 points, indexes 0 to 4 pass; 5 or -1 gives no point, which current() turns into an
  // empty slot.
  if (!inv || Index < 0 || static_cast<size_t>(Index) >= inv->itemStickers.size()) return nullptr;
  return inv->itemStickers[static_cast<size_t>(Index)].get();
}

ItemStack GUIItemEquipped::current() const {
  ItemSticker* p = point();
  return p ? p->itemCollector : nullptr;
}

void GUIItemEquipped::onFrame() {
  ItemStack s = current();
  CurrentItemCollector = s;
  if (GUIItem) {
    GUIItem->SetItemCollector(s);
    GUIItem->currentInventory = inventory();
    GUIItem->Type = "Equipped";
  }
}

void GUIItemEquipped::onDrop(const PointerEventData&) {
  DragIconHanddle* icon = SingleInstance<DragIconHanddle>::of(world());
  if (!icon || icon->Type != 0 || !icon->object().activeInHierarchy()) return;
  SceneObject* owner = icon->Owner.get();
  // The drag must have started on another equipped view; an owner without this component ends the
  // drop below.
  GUIItemEquipped* from = owner ? owner->getComponent<GUIItemEquipped>() : nullptr;
  CharacterInventory* inv = inventory();
  if (!from || from == this || !inv) return;
  // Neither view is updated here: both pick up the result at their next onFrame.
  inv->swapStickers(from->point(), point());
}

}  // namespace valkor
