#pragma once
// An attachment point of a character: where the model of an equipped item hangs (a rifle on the
// back, a helmet on the head, the item in the hands on the PrimaryUse point). A point is empty
// when its object has no child objects.

#include <string>

#include "engine/engine.h"
#include "game/items/equip_type.h"
#include "game/items/item_collector.h"

namespace valkor {

class ItemEquipment;

class ItemSticker : public Component {
  VALKOR_COMPONENT(ItemSticker, Component)

 public:
  int Index = 0;
  EquipType equipType = EquipType::None;
  ItemStack itemCollector;  // the stack it shows
  std::string Tag;
  vec3 RotationOffset{};  // Euler degrees added to the point's rotation for a model hung here
  int ItemIndex = -1;     // the shown definition's index
  bool IsVisible = true;

  ItemSticker() = default;
  // A copy shows nothing yet: stacks belong to the inventory of the copy's character.
  ItemSticker(const ItemSticker& o)
      : Component(o), Index(o.Index), equipType(o.equipType), Tag(o.Tag), RotationOffset(o.RotationOffset) {}

  // Switches every renderer under every child of the point.
  void Visible(bool visible);
  ItemEquipment* GetEquipped() const;
  bool IsEmpty() const { return object().children().empty(); }
};

}  // namespace valkor
