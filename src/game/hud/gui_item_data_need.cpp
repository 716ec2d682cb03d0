/*
 * Redraws one recipe ingredient every frame, so its text and colour follow the inventory's
 * contents.
 */
#include "game/hud/gui_item_data_need.h"

#include "game/items/character_inventory.h"
#include "game/items/item_data.h"

namespace valkor {

void GUIItemDataNeed::onFrame() {
  const ItemData* item = Item.get();
  if (!item) return;
  if (Icon) {
    Icon->setEnabled(true);
    Icon->sprite = item->ImageSprite;
  }
  if (Name) {
    Name->setEnabled(true);
    Name->setText(item->ItemName);
  }
  if (!Num) return;
  Num->setEnabled(true);
  const CharacterInventory* inv = Inventory.get();
  // Without an inventory the amount is enabled but keeps its previous text and colour.
  if (!inv) return;
  // With a Need of 3 this gives "X 3 Ready" or "X 3".
  if (inv->CheckItem(item, Need)) {
    Num->setText("X " + std::to_string(Need) + " Ready");
    Num->color = Ready;
  } else {
    Num->setText("X " + std::to_string(Need));
    Num->color = NotReady;
  }
}

}  // namespace valkor
