#pragma once
// What lies around the player: a marker shown while a world item is within 2 units, and the grid
// of those items (icon, count and name per slot) while the "Inventory" panel is open. The grid
// holds the stacks of the world items nearest first and is rebuilt whenever that set or a count
// in it changes; closing the panel switches the grid off.

#include <vector>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "game/hud/gui_item_loader.h"
#include "game/items/item_collector.h"

namespace valkor {

class ItemData;

class ShowItemInGround : public Component {
  VALKOR_COMPONENT(ShowItemInGround, Component)

 public:
  static constexpr float kAround = 2;  // world units

  Ref<RectTransform> Canvas;
  Ref<SceneObject> Item;  // template of one slot
  int Size = 5;
  float Spacing = 3;
  int numRaw = 0;
  int numItem = 0;
  std::vector<ItemStack> getitems;
  Ref<SceneObject> itemInGroundUI;

  // The grid rebuild of a switch-on: one slot per entry of getitems that exists and holds a count
  // of a known definition.
  void switchedOn();
  // Switching off: getitems holds one entry without a stack, and the grid is cleared.
  void switchedOff();
  const ItemGrid& grid() const { return grid_; }
  bool gridOn() const { return gridOn_; }

  void onFrame() override;

 private:
  void fill();
  bool aroundChanged() const;
  ItemGrid grid_;
  bool gridOn_ = false;
  std::vector<ItemData*> around_;
  struct Shown {
    Ref<ItemData> item;
    int quantity = 0;
  };
  std::vector<Shown> shown_;
};

}  // namespace valkor
