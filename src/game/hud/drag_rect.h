#pragma once
// A window that moves with the pointer while dragged, keeping the point where it was grabbed: the
// press, not the place the pointer had reached when the move made it a drag.

#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"

namespace valkor {

class DragRect : public PointerReceiver {
  VALKOR_COMPONENT(DragRect, PointerReceiver)

 public:
  Ref<RectTransform> Rect;  // its own rectangle
  vec2 offset{};

  void onCreate() override {
    if (!Rect) Rect = getComponent<RectTransform>();
  }
  void onBeginDrag(const PointerEventData& e) override {
    if (Rect) offset = Rect->anchoredPosition - e.pressPosition;
  }
  void onDrag(const PointerEventData& e) override {
    if (Rect) Rect->anchoredPosition = e.position + offset;
  }
};

}  // namespace valkor
