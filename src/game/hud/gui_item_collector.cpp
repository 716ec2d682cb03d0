/*
 * Draws one item slot from the stack it weakly holds, starting over on each refresh. A stack that
 * is gone hides the whole slot. A live one fills the icon, count, name and ammunition line from
 * the stack and its definition.
 */
#include "game/hud/gui_item_collector.h"

#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/netgame/player_manager.h"
#include "game/weapons/fps_weapon_equipment.h"

namespace valkor {

namespace {
template <class G>
void enable(const Ref<G>& g, bool on) {
  // Refresh repeats every physics step, so the state is set only when it really changes.
  if (g && g->enabled() != on) g->setEnabled(on);
}

// The weapon in the hands of the player's character, or none.
FPSWeaponEquipment* heldWeapon(World& w) {
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  CharacterInventory* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  FPSItemEquipment* held = inv ? inv->FPSEquipment.get() : nullptr;
  return held ? held->as<FPSWeaponEquipment>() : nullptr;
}
}  // namespace

void GUIItemCollector::refresh() {
  ItemStack s = Item.lock();
  if (!s) {
    enable(Icon, false);
    enable(Num, false);
    enable(Name, false);
    enable(AmmoNum, false);
    return;
  }
  const ItemData* def = s->Item.get();
  if (Icon) {
    enable(Icon, true);
    if (def) Icon->sprite = def->ImageSprite;
  }
  if (Num) {
    enable(Num, true);
    Num->setText(std::to_string(s->Num));
  }
  if (Name) {
    enable(Name, true);
    if (def) Name->setText(def->ItemName);
  }
  // The sprite set above decides this: without a picture the ammunition line is left untouched.
  if (AmmoNum && Icon && !Icon->sprite.empty()) {
    enable(AmmoNum, true);
    FPSWeaponEquipment* weapon = heldWeapon(world());
    // Only the weapon in the hands updates the reading; once another is held, the slot goes on
    // showing the last one stored in info.
    if (weapon && def && weapon->ItemID == def->ItemID) info = weapon->Info;
    AmmoNum->setText(info);
  }
  if (s->Num <= 0) {
    enable(Icon, false);
    enable(Num, false);
    enable(Name, false);
  }
}

}  // namespace valkor
