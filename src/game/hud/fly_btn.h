#pragma once
// The drifting supply button: it moves over the screen from one random point to the next at
// `duration` pixels per second, for as long as it is shown. A new point within 5 pixels of the
// current target on both axes is drawn again, at most 16 times (then the last draw is kept, so a
// screen of a few pixels never loops). `duration` 0 or less keeps the button still.

#include "engine/engine.h"
#include "engine/random.h"
#include "engine/ui_rect.h"

namespace valkor {

class FlyBtn : public Component {
  VALKOR_COMPONENT(FlyBtn, Component)

 public:
  static constexpr int kMaxDraws = 16;
  static constexpr float kSameSpot = 5;

  float height = 0, width = 0;
  vec2 currentPos{};
  float duration = 120;  // pixels per second
  float durationCurrent = 0;
  float distance = 0;
  Ref<RectTransform> rect;
  bool tween = false;  // a move is running

  // Draws the next target and starts the move towards it.
  void choose();

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  // The button's own rectangle, when it has one, follows the drift, so that a tap finds it where
  // it is drawn.
  void onLateFrame() override;

 private:
  std::string tweenId() const;
  Random random_;
  bool seeded_ = false;
};

}  // namespace valkor
