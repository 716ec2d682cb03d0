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
    if (in.touches().empty() && pressed_.empty()) return;
    for (const Touch& t : in.touches()) {
      PointerEventData e{t.fingerId, t.position, t.deltaPosition, t.position};
      if (t.began) {
        forget(t.fingerId);
        if (PointerReceiver* r = hit(t.position)) {
          pressed_.push_back({t.fingerId, r, t.position});
          r->onPointerDown(e);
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
      if (t.phase == TouchPhase::Moved) r->onDrag(e);
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        forget(t.fingerId);
        r->onPointerUp(e);
        RectTransform* rect = r->getComponent<RectTransform>();
        if (t.phase == TouchPhase::Ended && r->isActiveAndEnabled() && rect && rect->containsScreenPoint(t.position))
          r->onPointerClick(e);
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
  };

  Press* find(int finger) {
    for (auto& p : pressed_)
      if (p.fingerId == finger) return &p;
    return nullptr;
  }
  void forget(int finger) {
    std::erase_if(pressed_, [finger](const Press& p) { return p.fingerId == finger; });
  }
  PointerReceiver* hit(vec2 at) {
    PointerReceiver* top = nullptr;
    for (PointerReceiver* r : world_.findObjectsOfType<PointerReceiver>()) {
      if (!r->enabled()) continue;
      RectTransform* rect = r->getComponent<RectTransform>();
      if (rect && rect->containsScreenPoint(at)) top = r;
    }
    return top;
  }

  World& world_;
  std::vector<Press> pressed_;
};

}  // namespace

void installInputSystem(World& w) { w.addSystem<InputSystem>(w); }

}  // namespace valkor
