/*
 * Lays an inventory's stacks out as a grid of slots and rebuilds that grid when it goes out of
 * date. Each frame compares the current inventory and its UpdateCount with the pair remembered at
 * the last rebuild. A difference destroys every slot and adds them again in stack order, so slots
 * must not be kept across a rebuild.
 */
#include "game/hud/gui_item_loader.h"

#include "game/core/valkor.h"
#include "game/hud/gui_item_collector.h"
#include "game/hud/tooltip_trigger.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void ItemGrid::clear(RectTransform* canvas) {
  numRaw = numItem = 0;
  slots.clear();
  if (!canvas) return;
  // The loop walks its own copy, so it does not depend on how destroying a child affects the
  // canvas's list.
  std::vector<SceneObject*> children = canvas->object().children();
  for (SceneObject* c : children) canvas->world().destroy(c);
}

GUIItemCollector* ItemGrid::add(RectTransform& canvas, const SceneObject& slotTemplate, int size, float spacing,
                                const ItemStack& stack, const std::string& type) {
  if (size <= 0) size = 5;
  World& w = canvas.world();
  SceneObject* o = w.instantiate(slotTemplate, vec3{}, quat::identity(), &canvas.object());
  o->transform.localScale = slotTemplate.transform.localScale;
  o->setActive(true);
  auto* slot = o->getComponent<GUIItemCollector>();
  if (slot) {
    slot->SetItemCollector(stack);
    slot->Type = type;
    // Drawn right away, so the slot does not show the template's contents until the next physics
    // step.
    slot->refresh();
    slots.emplace_back(slot);
  }
  if (auto* trigger = o->getComponent<TooltipTrigger>()) {
    trigger->Item = stack;
    trigger->Type = type;
  }
  const RectTransform* t = slotTemplate.getComponent<RectTransform>();
  vec2 wh = t ? t->size() : vec2{};
  // With 60 by 60 slots and a spacing of 3, column 2 of row 1 lands at x = 3 + 63 * 2 = 129 and y
  // = -(3 + 63) = -66.
  if (auto* r = o->getComponent<RectTransform>())
    r->anchoredPosition = {spacing + (wh.x + spacing) * static_cast<float>(numItem),
                           -(spacing + (wh.y + spacing) * static_cast<float>(numRaw))};
  if (++numItem >= size) {
    ++numRaw;
    numItem = 0;
  }
  // numRaw has already advanced when a row fills: the fifth slot of five makes it 1, giving 63 * 2
  // = 126 for 60-pixel slots.
  canvas.sizeDelta.y = (wh.y + spacing) * static_cast<float>(numRaw + 1);
  return slot;
}

void GUIItemLoader::UpdateGUIInventory() {
  grid_.clear(Canvas.get());
  CharacterInventory* inv = currentInventory.get();
  // Remembered before the early return, so a list without a canvas or template does not retry
  // every frame.
  shownInventory_ = inv;
  shownCount_ = inv ? inv->UpdateCount.get() : -1;
  if (!inv || !Canvas || !Item) return;
  for (const ItemStack& s : inv->Items)
    if (s && s->Item && s->Num > 0) {
      GUIItemCollector* slot = grid_.add(*Canvas, *Item, Size, Spacing, s, Type);
      if (slot) slot->currentInventory = inv;
    }
}

void GUIItemLoader::UpdateFunction() {
  CharacterInventory* inv = currentInventory.get();
  if (inv != shownInventory_.get() || (inv && inv->UpdateCount.get() != shownCount_)) UpdateGUIInventory();
}

void GUIItemLoader::onFrame() {
  if (followsPlayer) {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
    currentInventory = c ? c->getComponent<CharacterInventory>() : nullptr;
  }
  // Testing the remembered inventory too lets the check run when currentInventory turns null; that
  // rebuild empties the grid and forgets the old one.
  if (currentInventory || shownInventory_) UpdateFunction();
}

}  // namespace valkor
