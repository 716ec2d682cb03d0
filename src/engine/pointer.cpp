#include "engine/pointer.h"

#include <vector>

#include "engine/input.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui_rect.h"
#include "engine/world.h"

namespace valkor {

namespace {

class InputSystem final : public WorldSystem {
 public:
  explicit InputSystem(World& w) : world_(w) {}

  void onPointerEvents() override {
    Input& in = Input::of(world_);
    hoverStep(in);
    if (in.touches().empty() && pressed_.empty()) return;
    for (const Touch& t : in.touches()) {
      PointerEventData e{t.fingerId, t.position, t.deltaPosition, t.position};
      if (t.began) {
        forget(t.fingerId);
        if (PointerReceiver* r = hit(t.position)) {
          pressed_.push_back({t.fingerId, r, t.position});
          each(r, [&](PointerReceiver& x) { x.onPointerDown(e); });
        }
      }
      Press* p = find(t.fingerId);
      if (!p) continue;
      e.pressPosition = p->at;
      PointerReceiver* r = p->receiver.get();
      if (!r) {
        forget(t.fingerId);
        continue;
      }
      if (t.phase == TouchPhase::Moved) {
        if (!p->dragging) {
          p->dragging = true;
          each(r, [&](PointerReceiver& x) { x.onBeginDrag(e); });
        }
        each(r, [&](PointerReceiver& x) { x.onDrag(e); });
      }
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        bool dragged = p->dragging;
        forget(t.fingerId);
        if (dragged && t.phase == TouchPhase::Ended)
          if (PointerReceiver* target = hit(t.position)) each(target, [&](PointerReceiver& x) { x.onDrop(e); });
        each(r, [&](PointerReceiver& x) { x.onPointerUp(e); });
        if (dragged) each(r, [&](PointerReceiver& x) { x.onEndDrag(e); });
        RectTransform* rect = r->getComponent<RectTransform>();
        if (t.phase == TouchPhase::Ended && r->isActiveAndEnabled() && rect && rect->containsScreenPoint(t.position))
          each(r, [&](PointerReceiver& x) { x.onPointerClick(e); });
      }
    }
    // Presses whose touch is gone without an end (the input was reset) are dropped.
    std::erase_if(pressed_, [&](const Press& p) { return !in.touch(p.fingerId); });
  }

  void onEndOfFrame() override { Input::of(world_).age(); }

 private:
  struct Press {
    int fingerId;
    Ref<PointerReceiver> receiver;
    vec2 at;
    bool dragging = false;
  };

  // Enter and exit for the receiver under the pointer; nothing at all while there is no pointer.
  void hoverStep(Input& in) {
    const std::optional<vec2>& at = in.pointerPosition();
    if (!at && !hovered_) return;
    PointerReceiver* now = at ? hit(*at) : nullptr;
    PointerReceiver* before = hovered_.get();
    if (now == before) return;
    PointerEventData e{-1, at ? *at : vec2{}, {}, at ? *at : vec2{}};
    hovered_ = now;
    if (before) each(before, [&](PointerReceiver& x) { x.onPointerExit(e); });
    if (now && hovered_.get() == now) each(now, [&](PointerReceiver& x) { x.onPointerEnter(e); });
  }

  // An event goes to every enabled receiver on the object of the one that was hit, in component
  // order (a slot is a drop target, a drag source and a tooltip trigger at once).
  template <class Fn>
  static void each(PointerReceiver* hitOne, Fn&& fn) {
    SceneObject& o = hitOne->object();
    for (size_t i = 0; i < o.components().size(); ++i)  // by index: a handler may add a component
      if (auto* x = o.components()[i]->as<PointerReceiver>(); x && x->enabled() && !x->destroying()) fn(*x);
  }

  Press* find(int finger) {
    for (auto& p : pressed_)
      if (p.fingerId == finger) return &p;
    return nullptr;
  }
  void forget(int finger) {
    std::erase_if(pressed_, [finger](const Press& p) { return p.fingerId == finger; });
  }
  // The last receiver in creation order, active and enabled, whose rectangle holds the point. The
  // receivers are listed again only when the world's components changed; activity is asked here.
  PointerReceiver* hit(vec2 at) {
    PointerReceiver* top = nullptr;
    if (receiversAt_ != world_.componentsGeneration()) {
      world_.findObjectsOfType(receivers_, true);
      receiversAt_ = world_.componentsGeneration();
    }
    for (PointerReceiver* r : receivers_) {
      if (!r->enabled() || !r->object().activeInHierarchy()) continue;
      RectTransform* rect = r->getComponent<RectTransform>();
      if (rect && rect->containsScreenPoint(at)) top = r;
    }
    return top;
  }

  World& world_;
  std::vector<Press> pressed_;
  std::vector<PointerReceiver*> receivers_;  // every receiver, inactive ones too
  uint64_t receiversAt_ = ~uint64_t{0};      // the components generation receivers_ was listed at
  Ref<PointerReceiver> hovered_;
};

}  // namespace

void installInputSystem(World& w) { w.addSystem<InputSystem>(w); }

}  // namespace valkor
