#pragma once
// A notice that hides itself 2 s of game time after it is shown (the delay stands still while
// the game is paused).

#include "engine/engine.h"

namespace valkor {

class DestroyTips : public Component {
  VALKOR_COMPONENT(DestroyTips, Component)

 public:
  void onEnable() override;
  void Hide();
};

}  // namespace valkor
