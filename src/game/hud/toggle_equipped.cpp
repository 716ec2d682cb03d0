/*
 * The key and both button actions go through toggle(), which passes the slot's current stack to
 * its inventory and does nothing without one.
 */
#include "game/hud/toggle_equipped.h"

#include "game/core/valkor.h"
#include "game/hud/gui_item_equipped.h"
#include "game/items/character_inventory.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

bool ToggleEquipped::toggle() {
  GUIItemEquipped* slot = Equipped.get();
  CharacterInventory* inv = slot ? slot->inventory() : nullptr;
  if (!inv) return false;
  inv->ToggleUseEquipped(slot->current());
  return true;
}

void ToggleEquipped::onFrame() {
  if (Key && Input::of(world()).getKeyDown(*Key)) toggle();
}

void ToggleEquipped::EquippedWeapon(int) { toggle(); }

void ToggleEquipped::EquippedWeaponBtn() {
  // Comes before the panel toggles, so the refreshed view already shows the new state.
  toggle();
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) {
    hud->TogglePanelByName("Inventory");
    hud->TogglePanelByName("Inventory");
  }
}

}  // namespace valkor
