/*
 * Fills the weapon shortcuts from the character's attachment points. Refresh and reset both go
 * through show(), which treats a missing stack and a stack without a definition alike as the empty
 * slot.
 */
#include "game/hud/gui_item_equipped_loader.h"

#include "game/character/character_system.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_sticker.h"

namespace valkor {

void EquippedShortcut::show(const ItemStack& stack) {
  ItemData* item = stack ? stack->Item.get() : nullptr;
  if (!item) {
    CurrentItemCollector.reset();
    InHands = false;
  } else {
    CurrentItemCollector = stack;
    // A copy taken now; it follows the stack's flag only when show() runs again.
    InHands = stack->InUse;
  }
  std::string name = item ? item->ItemName : std::string();
  // The text is compared first, so a per-frame refresh with the same item does not set it again.
  if (Text* t = ItemName.get(); t && t->text() != name) t->setText(name);
  if (Image* i = Icon.get()) i->sprite = item ? item->ImageSprite : std::string();
}

void GUIItemEquippedLoader::UpdateEquippedShortcut(CharacterSystem& character) {
  auto* inv = character.getComponent<CharacterInventory>();
  for (const Ref<EquippedShortcut>& s : Shortcuts) {
    EquippedShortcut* shortcut = s.get();
    if (!shortcut) continue;
    // Stays null without an inventory or with an index outside its points, so the shortcut is
    // emptied rather than left on an old stack.
    ItemSticker* point = nullptr;
    if (inv && shortcut->Index >= 0 && static_cast<size_t>(shortcut->Index) < inv->itemStickers.size())
      point = inv->itemStickers[static_cast<size_t>(shortcut->Index)].get();
    shortcut->show(point ? point->itemCollector : nullptr);
  }
}

void GUIItemEquippedLoader::RestEquipShortcut() {
  for (const Ref<EquippedShortcut>& s : Shortcuts)
    if (EquippedShortcut* shortcut = s.get()) shortcut->show(nullptr);
}

}  // namespace valkor
