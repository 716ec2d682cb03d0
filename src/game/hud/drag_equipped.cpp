/*
 * Shows the shared drag icon with the slot's picture for the length of one drag. onBeginDrag fills
 * the icon and keeps it in m_DraggingIcon, which onDrag and onEndDrag test before they act.
 */
#include "game/hud/drag_equipped.h"

#include "game/core/single_instance.h"
#include "game/hud/drag_icon_handdle.h"
#include "game/hud/gui_item_collector.h"
#include "game/items/item_data.h"

namespace valkor {

namespace {
// The canvas a rectangle lies on: the outermost rectangle above it (itself when it has none).
RectTransform* canvasOf(const SceneObject& o) {
  // Overwritten at each rectangle on the way up, so the last one found is the outermost.
  RectTransform* top = nullptr;
  for (const SceneObject* p = &o; p; p = p->parent())
    if (auto* r = p->getComponent<RectTransform>()) top = r;
  return top;
}
}  // namespace

void DragEquipped::onCreate() {
  if (!GUIItem) GUIItem = getComponent<GUIItemCollector>();
}

void DragEquipped::onBeginDrag(const PointerEventData& e) {
  RectTransform* canvas = canvasOf(object());
  DragIconHanddle* handle = SingleInstance<DragIconHanddle>::of(world());
  // Returning before m_DraggingIcon is set makes the rest of this drag do nothing.
  if (!canvas || !handle) return;
  SceneObject& icon = handle->object();
  m_DraggingIcon = &icon;
  icon.setActive(true);
  handle->Owner = &object();
  handle->Type = 0;
  auto* image = icon.getComponent<Image>();
  if (image) image->color = Color::white();
  ItemStack s = GUIItem ? GUIItem->stack() : nullptr;
  if (s && s->Item && image) {
    image->sprite = s->Item->ImageSprite;
    if (RectTransform* iconRect = image->rect(); iconRect && GUIItem->Icon && GUIItem->Icon->rect())
      iconRect->sizeDelta = GUIItem->Icon->rect()->size();
  } else {
    // A slot without an item still counts as dragged: the icon stays assigned and follows the
    // pointer, but is not visible.
    icon.setActive(false);
  }
  m_DraggingPlane = dragOnSurfaces ? getComponent<RectTransform>() : canvas;
  SetDraggedPosition(e);
}

void DragEquipped::onDrag(const PointerEventData& e) {
  if (m_DraggingIcon) SetDraggedPosition(e);
}

void DragEquipped::onEndDrag(const PointerEventData&) {
  if (SceneObject* icon = m_DraggingIcon.get()) icon->setActive(false);
  m_DraggingIcon = nullptr;
}

void DragEquipped::SetDraggedPosition(const PointerEventData& e) {
  // Sent at the start of the drag and again on each move, before the icon is looked up.
  sendMessage("Draging");
  SceneObject* icon = m_DraggingIcon.get();
  auto* r = icon ? icon->getComponent<RectTransform>() : nullptr;
  // The interface is flat: every plane is the screen, so the icon sits at the pointer itself.
  if (r && m_DraggingPlane) r->anchoredPosition = e.position;
}

}  // namespace valkor
