#pragma once
// The red full-screen flash when the player's character loses health: full opacity at the frame
// the loss is seen, then an ease toward 0 at FadeSpeed per second. A heal never flashes.

#include <cstdint>

#include "engine/ui_rect.h"

namespace valkor {

class ScreenDamage : public Component {
  VALKOR_COMPONENT(ScreenDamage, Component)

 public:
  Ref<Image> DamageSprite;
  float FadeSpeed = 15;
  float alpha = 0;
  uint8_t latestHP = 0;

  void GetHit(float duration) { alpha = duration; }

  void onFrame() override;
};

}  // namespace valkor
