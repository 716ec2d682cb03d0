#pragma once
// The drag source on an equipped slot: dragging takes the HUD's drag icon, shows the slot's item
// on it and moves it with the pointer; the end of the drag switches the icon off. What the drop
// does is the target's (GUIItemEquipped): the drag itself never moves, drops or copies a stack.

#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"

namespace valkor {

class GUIItemCollector;

class DragEquipped : public PointerReceiver {
  VALKOR_COMPONENT(DragEquipped, PointerReceiver)

 public:
  bool dragOnSurfaces = true;
  Ref<GUIItemCollector> GUIItem;  // the one on the same object when left empty
  Ref<SceneObject> m_DraggingIcon;
  Ref<RectTransform> m_DraggingPlane;

  void onCreate() override;
  void onBeginDrag(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;
  void onEndDrag(const PointerEventData& e) override;

 private:
  void SetDraggedPosition(const PointerEventData& e);
};

}  // namespace valkor
