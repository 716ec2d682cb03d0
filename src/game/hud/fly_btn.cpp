/*
 * Keeps the button moving with one tween after another: choose() picks a random point, starts a
 * tween towards it, and the tween's completion calls choose() again. The `tween` flag holds the
 * chain together: hiding the button clears it, and onEnable starts a new move once onStart has
 * read the screen size.
 */
#include "game/hud/fly_btn.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/tween.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

std::string FlyBtn::tweenId() const { return fmt::format("flybtn{}", handle().index); }

void FlyBtn::onStart() {
  CanvasScreen& screen = canvasScreen(world());
  height = screen.height;
  width = screen.width;
  choose();
}

void FlyBtn::onEnable() {
  UnityCallSDK::U3dCallFireBase("Event_Show_FlyBtn", "");
  // Shown again after a pause in hiding: the drift goes on from where it stopped.
  if (width > 0 && !tween) choose();
}

void FlyBtn::onLateFrame() {
  if (auto* own = getComponent<RectTransform>()) {
    vec3 at = transform().localPosition;
    own->anchoredPosition = {at.x, at.y};
  }
}

void FlyBtn::onDisable() {
  tweens(world()).stop(tweenId());
  tween = false;
}

void FlyBtn::choose() {
  if (!seeded_) {
    // Its own sequence, seeded from the match's: how often the button drifts changes nothing else.
    random_.reseed(static_cast<uint64_t>(world().random().range(0, 1 << 30)));
    seeded_ = true;
  }
  float x = 0, y = 0;
  for (int i = 0; i < kMaxDraws; ++i) {
    x = random_.range(0.f, std::max(width, 0.f));
    y = random_.range(0.f, std::max(height, 0.f));
    if (!(std::abs(currentPos.x - x) <= kSameSpot && std::abs(currentPos.y - y) <= kSameSpot)) break;
  }
  RectTransform* r = rect.get();
  currentPos = r ? r->screenToLocal({x, y}) : vec2{x, y};
  vec3 from = transform().localPosition;
  vec3 to{currentPos.x, currentPos.y, 0};
  distance = valkor::distance(from, to);
  tween = false;
  // Written as a negation so that a NaN duration also keeps the button still.
  if (!(duration > 0) || !std::isfinite(distance)) return;  // still
  // Distance over speed gives seconds, so the pace stays even: 600 pixels at 120 per second take 5
  // seconds.
  durationCurrent = distance / duration;
  tweens(world()).stop(tweenId());
  Tween t;
  t.id = tweenId();
  t.target = Ref<SceneObject>(&object());
  t.kind = Tween::Kind::Move;
  t.from = from;
  t.to = to;
  t.duration = durationCurrent;
  // The flag is tested again here so that a completion arriving after onDisable does not restart
  // the drift.
  t.onComplete = [self = Ref<FlyBtn>(this)] {
    if (FlyBtn* b = self.get(); b && b->tween) b->choose();
  };
  tweens(world()).add(std::move(t));
  tween = true;
}

}  // namespace valkor
