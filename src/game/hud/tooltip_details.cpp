/*
 * Fills the shared tooltip with an item's texts and leaves placing and showing it to
 * TooltipInstance, whose hover loop calls ShowTooltip every frame.
 */
#include "game/hud/tooltip_details.h"

#include "game/character/mouse_lock.h"
#include "game/core/single_instance.h"
#include "game/hud/gui_item_collector.h"
#include "game/hud/tooltip_trigger.h"
#include "game/hud/tooltips_manager.h"
#include "game/items/item_data.h"

namespace valkor {

TooltipDetails* TooltipDetails::Instance(World& w) {
  if (TooltipDetails* t = SingleInstance<TooltipDetails>::of(w)) return t;
  // A tooltip that has not started has not claimed the instance yet, so the manager's list is
  // searched; claiming the match lets the next call return at once.
  if (TooltipsManager* m = SingleInstance<TooltipsManager>::of(w))
    for (const Ref<TooltipInstance>& t : m->AllToolTips)
      if (TooltipDetails* d = t ? t->as<TooltipDetails>() : nullptr) {
        SingleInstance<TooltipDetails>::claim(*d);
        return d;
      }
  return nullptr;
}

void TooltipDetails::onStart() {
  SingleInstance<TooltipDetails>::claim(*this);
  TooltipInstance::onStart();
}

void TooltipDetails::ShowTooltip(TooltipTrigger* trigger, vec3 pos) {
  GUIItemCollector* slot = trigger ? trigger->getComponent<GUIItemCollector>() : nullptr;
  ItemStack s = slot ? slot->stack() : nullptr;
  const ItemData* def = s ? s->Item.get() : nullptr;
  // Leaves before any text is written, so the old contents stay.
  if (!def || MouseLock::of(world()).MouseLocked) return;
  if (Header) Header->setText(def->ItemName);
  if (Content) Content->setText(def->Description);
  // Closes the action window first, so the two do not show together.
  if (TooltipUsing* action = TooltipUsing::Instance(world()); action && action->showing()) action->StopHover();
  TooltipInstance::ShowTooltip(trigger, pos);
}

}  // namespace valkor
