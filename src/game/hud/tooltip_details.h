#pragma once
// The hover tooltip of an item slot: the item's name and description, shown 0.2 s after the
// pointer came to rest on the slot, on the side of the screen that has room.

#include "engine/ui_text.h"
#include "game/hud/tooltip_instance.h"

namespace valkor {

class TooltipDetails : public TooltipInstance {
  VALKOR_COMPONENT(TooltipDetails, TooltipInstance)

 public:
  Ref<Text> Header;
  Ref<Text> Content;

  // The shared details tooltip: the first to start, or else the first the scene's tooltips
  // manager lists.
  static TooltipDetails* Instance(World& w);

  using TooltipInstance::ShowTooltip;
  void ShowTooltip(TooltipTrigger* trigger, vec3 pos) override;

  void onStart() override;
};

}  // namespace valkor
