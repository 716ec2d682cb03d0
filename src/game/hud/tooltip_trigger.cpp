/*
 * Turns the pointer events of an item slot into calls on the shared tooltip windows: entering and
 * leaving drive the details window, while a click on a filled slot opens a trade or action window
 * and ends the details hover.
 */
#include "game/hud/tooltip_trigger.h"

#include "game/hud/gui_item_collector.h"
#include "game/hud/tooltip_details.h"

namespace valkor {

ItemStack TooltipTrigger::stack() const {
  if (const auto* slot = getComponent<GUIItemCollector>()) return slot->stack();
  return Item.lock();
}

void TooltipTrigger::onPointerEnter(const PointerEventData& e) {
  if (TooltipDetails* t = TooltipDetails::Instance(world())) t->OnHover(e, this);
}

void TooltipTrigger::onPointerExit(const PointerEventData&) {
  if (TooltipDetails* t = TooltipDetails::Instance(world())) t->StopHover();
}

void TooltipTrigger::onPointerClick(const PointerEventData& e) {
  pointerPosition = {e.position.x, e.position.y - TooltipInstance::kBelowPointer, 0};
  if (stack()) {
    // While a storage is open a click trades; otherwise it offers the slot's actions.
    TooltipInstance* window = TooltipTrade::openStorage(world()) ? TooltipTrade::Instance(world()) : nullptr;
    // Also reached with a storage open but no trade window created, so the click still opens
    // something.
    if (!window) window = TooltipUsing::Instance(world());
    if (window) window->ShowTooltip(this, pointerPosition, Type);
  }
  if (TooltipDetails* t = TooltipDetails::Instance(world())) t->StopHover();
}

}  // namespace valkor
