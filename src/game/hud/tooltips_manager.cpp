/*
 * Collects the tooltip windows once at start and then has each one still alive check every frame
 * whether it must hide.
 */
#include "game/hud/tooltips_manager.h"

#include "game/core/single_instance.h"
#include "game/hud/tooltip_instance.h"

namespace valkor {

void TooltipsManager::onCreate() { SingleInstance<TooltipsManager>::claim(*this); }

void TooltipsManager::onStart() {
  // A list filled beforehand is kept, and no search is made.
  if (!AllToolTips.empty()) return;
  for (TooltipInstance* t : world().findObjectsOfType<TooltipInstance>(true)) AllToolTips.emplace_back(t);
}

void TooltipsManager::onFrame() {
  for (const Ref<TooltipInstance>& t : AllToolTips)
    if (TooltipInstance* tip = t.get()) tip->IsOpenChecker();
}

}  // namespace valkor
