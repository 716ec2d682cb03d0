#pragma once
// The trade inventory's list (GUIIStockItemLoader), which the HUD fills when the player opens a
// storage object, and its drop target (DropStockArea).

#include <string>

#include "engine/engine.h"
#include "engine/pointer.h"
#include "game/hud/gui_item_loader.h"

namespace valkor {

class CharacterInventory;
class GUIIStockItemLoader;

// A drop onto the trade list. Moving stacks between a character and a storage object is the
// storage's own trade, which this list does not carry out: a dragged icon dropped here goes back
// and no stack changes hands.
class DropStockArea : public PointerReceiver {
  VALKOR_COMPONENT(DropStockArea, PointerReceiver)

 public:
  Ref<GUIIStockItemLoader> Loader;
  int drops = 0;  // drops received, refused every one

  void onDrop(const PointerEventData&) override { ++drops; }
};

class GUIIStockItemLoader : public GUIItemLoader {
  VALKOR_COMPONENT(GUIIStockItemLoader, GUIItemLoader)

 public:
  Ref<DropStockArea> dropArea;

  void OpenInventory(CharacterInventory& inventory, const std::string& type);

  void onStart() override;
};

}  // namespace valkor
