#pragma once
// A spinner on unscaled time, so it keeps turning while the game is paused: the z angle becomes
// the rotation's y component plus a count that grows 30 a second.

#include "engine/engine.h"

namespace valkor {

class rotateMe : public Component {
  VALKOR_COMPONENT(rotateMe, Component)

 public:
  float count = 0;
  float speed = 0;

  void onFrame() override;
};

}  // namespace valkor
