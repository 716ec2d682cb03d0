/*
 * Looks up the playing character's inventory and the stack the linked slot view shows at the
 * moment of the tap, then hands that stack to the inventory; without a player, inventory or slot
 * the tap has no effect.
 */
#include "game/hud/equip_weapon_btn.h"

#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/hud/gui_item_equipped.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/items/character_inventory.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void EquipWeaponBtn::EquippedWeapon() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  SceneObject* slot = Equipped.get();
  if (!inv || !slot) return;
  // The slot view's current stack: a HUD shortcut's or an equipped-column slot's.
  ItemStack stack;
  // The shortcut view is tried first; with neither view the stack stays empty.
  if (auto* shortcut = slot->getComponent<EquippedShortcut>())
    stack = shortcut->current();
  else if (auto* view = slot->getComponent<GUIItemEquipped>())
    stack = view->current();
  if (stack) inv->ToggleUseEquipped(stack);
}

}  // namespace valkor
