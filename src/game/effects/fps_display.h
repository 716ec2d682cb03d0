#pragma once
// The frame-rate line at the top left: the frame time smoothed on unscaled time (it keeps
// updating while the game is paused), drawn as "<ms> ms (<fps> fps)". A smoothed frame time of 0
// or less draws nothing.

#include "engine/engine.h"

namespace valkor {

class FPSDisplay : public Component {
  VALKOR_COMPONENT(FPSDisplay, Component)

 public:
  float deltaTime = 0;

  // "20.0 ms (50 fps)" for a frame time of 0.02 s; empty for one of 0 or less.
  static std::string format(float frameSeconds);

  void onFrame() override;
  void onInterface() override;
};

}  // namespace valkor
