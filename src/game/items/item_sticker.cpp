/*
 * Works on the child objects of an attachment point: Visible switches the renderers beneath all of
 * them and records the flag, while GetEquipped looks at the first child alone.
 */
#include "game/items/item_sticker.h"

#include "engine/renderer.h"
#include "game/items/item_equipment.h"

namespace valkor {

void ItemSticker::Visible(bool visible) {
  for (SceneObject* child : object().children())
    for (Renderer* r : child->getComponentsInChildren<Renderer>(true)) r->setEnabled(visible);
  IsVisible = visible;
}

ItemEquipment* ItemSticker::GetEquipped() const {
  const auto& children = object().children();
  return children.empty() ? nullptr : children.front()->getComponent<ItemEquipment>();
}

}  // namespace valkor
