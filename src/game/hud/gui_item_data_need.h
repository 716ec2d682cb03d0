#pragma once
// The item view of one definition (GUIItemData) and, on top of it, one ingredient of a recipe
// (GUIItemDataNeed): its icon, its name and the amount needed, green with " Ready" once the
// inventory holds that many, red otherwise.

#include "engine/color.h"
#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

class CharacterInventory;
class ItemData;

class GUIItemData : public Component {
  VALKOR_COMPONENT(GUIItemData, Component)

 public:
  Ref<Image> Icon;
  Ref<Text> Name;
  Ref<Text> Num;
  Ref<ItemData> Item;
};

class GUIItemDataNeed : public GUIItemData {
  VALKOR_COMPONENT(GUIItemDataNeed, GUIItemData)

 public:
  Color Ready{0, 1, 0, 1};
  Color NotReady{1, 0, 0, 1};
  Ref<CharacterInventory> Inventory;
  int Need = 0;

  void onFrame() override;
};

}  // namespace valkor
