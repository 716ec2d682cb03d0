#pragma once
// An item list laid out as a grid (GUIItemLoader): one slot per stack of an inventory, `Size`
// slots a row, `Spacing` pixels between slots and around the grid, the container growing with
// the rows. The same layout serves the ground grid (ShowItemInGround).

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "game/items/item_collector.h"

namespace valkor {

class CharacterInventory;
class GUIItemCollector;

// The slots of one grid and the place of the next one.
struct ItemGrid {
  int numRaw = 0;
  int numItem = 0;
  std::vector<Ref<GUIItemCollector>> slots;

  // Destroys every child of `canvas` and starts again at the first place.
  void clear(RectTransform* canvas);
  // A slot made from `slotTemplate` (which carries a GUIItemCollector) at the next place, with
  // `stack` in it; the canvas height grows to the rows used plus one. `size` of 0 or less counts
  // as 5 slots a row.
  GUIItemCollector* add(RectTransform& canvas, const SceneObject& slotTemplate, int size, float spacing,
                        const ItemStack& stack, const std::string& type);
};

class GUIItemLoader : public Component {
  VALKOR_COMPONENT(GUIItemLoader, Component)

 public:
  Ref<RectTransform> Canvas;
  Ref<SceneObject> Item;  // template of one slot
  int Size = 5;
  float Spacing = 3;
  std::string Type;
  Ref<CharacterInventory> currentInventory;
  // The list shows the inventory of the player's character, whichever that is now.
  bool followsPlayer = false;

  // Rebuilds the grid from the stacks of currentInventory.
  void UpdateGUIInventory();
  // The refresh step: rebuilds when the inventory changed since the last rebuild.
  void UpdateFunction();
  const ItemGrid& grid() const { return grid_; }

  void onFrame() override;

 protected:
  ItemGrid grid_;
  int shownCount_ = -1;
  Ref<CharacterInventory> shownInventory_;
};

}  // namespace valkor
