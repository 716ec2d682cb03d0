#pragma once
// Shows a close button only after one second of real time (so also while the game is paused).

#include "engine/engine.h"

namespace valkor {

class DealyBtn : public Component {
  VALKOR_COMPONENT(DealyBtn, Component)

 public:
  Ref<SceneObject> closedBtn;
  double waiteTime = 0;  // real time when enabled; 0 = not yet

  void onEnable() override;
  void onFrame() override;
};

}  // namespace valkor
