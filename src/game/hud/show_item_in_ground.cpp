/*
 * Keeps the loot marker and the ground grid in step with the items near the player. Each frame
 * onFrame refreshes around_ and, while the panel is open, compares it with shown_, the record of
 * the last fill. On a difference fill() builds new stacks in getitems and switchedOn() draws them.
 */
#include "game/hud/show_item_in_ground.h"

#include <memory>

#include "game/core/valkor.h"
#include "game/hud/gui_item_collector.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

void ShowItemInGround::switchedOn() {
  // Cleared before the early return, so a missing canvas or template leaves an empty grid, not an
  // old one.
  grid_.clear(Canvas.get());
  numRaw = numItem = 0;
  if (!Canvas || !Item) return;
  for (const ItemStack& s : getitems) {
    if (!s || s->Num <= 0 || !s->Item || s->ItemIndex < 0) continue;
    if (GUIItemCollector* slot = grid_.add(*Canvas, *Item, Size, Spacing, s, "Ground")) slot->currentInventory = nullptr;
    numRaw = grid_.numRaw;
    numItem = grid_.numItem;
  }
}

void ShowItemInGround::switchedOff() {
  getitems.assign(1, nullptr);
  shown_.clear();
  // The single null entry adds no slot, so this run only clears the grid and the counters.
  switchedOn();
}

bool ShowItemInGround::aroundChanged() const {
  if (around_.size() != shown_.size()) return true;
  // Compared position by position, so two items that swap places in the distance order also cause
  // a rebuild.
  for (size_t i = 0; i < around_.size(); ++i)
    if (shown_[i].item.get() != around_[i] || shown_[i].quantity != around_[i]->Quantity.get()) return true;
  return false;
}

void ShowItemInGround::fill() {
  ItemManager* m = Valkor::of(world()).itemManager.get();
  getitems.clear();
  shown_.clear();
  for (ItemData* d : around_) {
    shown_.push_back({d, d->Quantity.get()});
    ItemData* def = m ? m->GetItemDataByID(d->ItemID) : nullptr;
    auto s = std::make_shared<ItemCollector>();
    s->Item = def;
    // An unknown definition gets index -1, which switchedOn skips.
    s->ItemIndex = m && def ? m->GetIndexByID(def->ItemID) : -1;
    s->Num = d->Quantity.get();
    s->NumTag = d->NumTag.get();
    getitems.push_back(std::move(s));
  }
}

void ShowItemInGround::onFrame() {
  Valkor& v = Valkor::of(world());
  PlayerManager* pm = v.playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  CharacterInventory* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  if (!inv) around_.clear();
  else inv->GetAllItemAround(kAround, around_);
  if (inv && itemInGroundUI && itemInGroundUI->activeSelf() != !around_.empty()) itemInGroundUI->setActive(!around_.empty());

  PlayerHUDCanvas* hud = v.Hud.get();
  bool open = inv && hud && hud->IsPanelOpened("Inventory");
  if (open && (!gridOn_ || aroundChanged())) {
    fill();
    switchedOn();
  } else if (!open && gridOn_) {
    switchedOff();
  }
  // Stored last: the branches above need the previous frame's state to notice the panel opening or
  // closing.
  gridOn_ = open;
}

}  // namespace valkor
