#pragma once
// Pointer events of the retained interface. Touches of the world's input become, in the frame's
// pointer-event phase, down / drag / up / click events on the topmost receiver whose rectangle holds
// the touch (topmost = created last). The receiver that took a touch's down keeps that touch: its
// drags and its up go to it wherever the touch moves; a click follows an up that is still inside
// the rectangle.

#include <functional>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/subscribers.h"

namespace valkor {

struct PointerEventData {
  int fingerId = 0;
  vec2 position{};       // screen pixels, origin bottom left
  vec2 delta{};          // since the previous frame
  vec2 pressPosition{};  // where the touch went down
};

// Base of the components that take pointer events. The object needs a RectTransform.
class PointerReceiver : public Component {
  VALKOR_ABSTRACT_COMPONENT(PointerReceiver, Component)

 public:
  virtual void onPointerDown(const PointerEventData&) {}
  virtual void onPointerUp(const PointerEventData&) {}
  virtual void onPointerClick(const PointerEventData&) {}
  virtual void onDrag(const PointerEventData&) {}
  virtual void onBeginDrag(const PointerEventData&) {}
  virtual void onEndDrag(const PointerEventData&) {}
  virtual void onDrop(const PointerEventData&) {}
  virtual void onPointerEnter(const PointerEventData&) {}
  virtual void onPointerExit(const PointerEventData&) {}

 protected:
  PointerReceiver() = default;
  PointerReceiver(const PointerReceiver&) = default;
};

// Forwards the events of its rectangle to whatever the scene wires to it.
class EventTrigger : public PointerReceiver {
  VALKOR_COMPONENT(EventTrigger, PointerReceiver)

 public:
  std::function<void(const PointerEventData&)> pointerDown, pointerUp, pointerClick, drag;
  std::function<void(const PointerEventData&)> beginDrag, endDrag, drop, pointerEnter, pointerExit;

  void onPointerDown(const PointerEventData& e) override {
    if (pointerDown) pointerDown(e);
  }
  void onPointerUp(const PointerEventData& e) override {
    if (pointerUp) pointerUp(e);
  }
  void onPointerClick(const PointerEventData& e) override {
    if (pointerClick) pointerClick(e);
  }
  void onDrag(const PointerEventData& e) override {
    if (drag) drag(e);
  }
  void onBeginDrag(const PointerEventData& e) override {
    if (beginDrag) beginDrag(e);
  }
  void onEndDrag(const PointerEventData& e) override {
    if (endDrag) endDrag(e);
  }
  void onDrop(const PointerEventData& e) override {
    if (drop) drop(e);
  }
  void onPointerEnter(const PointerEventData& e) override {
    if (pointerEnter) pointerEnter(e);
  }
  void onPointerExit(const PointerEventData& e) override {
    if (pointerExit) pointerExit(e);
  }
};

// A button: a click while interactable calls its listeners.
class Button : public PointerReceiver {
  VALKOR_COMPONENT(Button, PointerReceiver)

 public:
  bool interactable = true;
  Subscribers<> onClick;

  void onPointerClick(const PointerEventData&) override {
    if (interactable) onClick.call();
  }
};

}  // namespace valkor

namespace valkor {
class World;
// Adds the system that turns touches into pointer events and ages the input at the end of every
// frame. Every world has one from its construction.
void installInputSystem(World& w);
}  // namespace valkor
