#pragma once
// The view of one attachment point of the player's character (GUIItemEquipped): the stack that
// hangs there, drawn by the GUIItemCollector on the same object. It is also the drop target of
// the equipped icons dragged from the other points: a point that accepts the dragged item's
// equipment type trades stacks with the point it came from through the inventory's equip
// operation; any other drop changes nothing.

#include <memory>

#include "engine/engine.h"
#include "engine/pointer.h"
#include "game/items/item_collector.h"

namespace valkor {

class CharacterInventory;
class GUIItemCollector;
class ItemSticker;

class GUIItemEquipped : public PointerReceiver {
  VALKOR_COMPONENT(GUIItemEquipped, PointerReceiver)

 public:
  int Index = 0;  // the point's position in the inventory's points
  Ref<GUIItemCollector> GUIItem;
  std::weak_ptr<ItemCollector> CurrentItemCollector;

  // The inventory of the player's character, its point shown here and the stack on it (each
  // none when missing), read now rather than at the last frame.
  CharacterInventory* inventory() const;
  ItemSticker* point() const;
  ItemStack current() const;

  void onCreate() override;
  void onFrame() override;
  void onDrop(const PointerEventData&) override;
};

}  // namespace valkor
