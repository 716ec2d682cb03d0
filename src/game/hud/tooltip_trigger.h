#pragma once
// The tooltip trigger on an item slot: the pointer coming onto the slot starts the details
// tooltip's hover, leaving it stops the hover, and a click opens the action tooltip on the
// sub-panel of the slot's list.

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/pointer.h"
#include "game/items/item_collector.h"

namespace valkor {

class TooltipTrigger : public PointerReceiver {
  VALKOR_COMPONENT(TooltipTrigger, PointerReceiver)

 public:
  std::weak_ptr<ItemCollector> Item;
  std::string Type;  // the action tooltip's sub-panel
  vec3 pointerPosition{};

  // The slot's stack: the one its GUIItemCollector shows, else Item; none once it is gone.
  ItemStack stack() const;

  void onPointerEnter(const PointerEventData& e) override;
  void onPointerExit(const PointerEventData& e) override;
  void onPointerClick(const PointerEventData& e) override;
};

}  // namespace valkor
