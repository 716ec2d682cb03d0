#pragma once
// A full-screen fade with a loading picture, drawn in the immediate-mode layer at depth 1 (in
// front of depth 0). Alpha eases toward its target each frame by the factor Delay x frame time.

#include <string>

#include "engine/engine.h"

namespace valkor {

class FadeComponent : public Component {
  VALKOR_COMPONENT(FadeComponent, Component)

 public:
  std::string BG;         // fade picture; nothing is drawn without it
  std::string LoadingBG;  // loading picture
  float Alpha = 0;
  float Delay = 0.5f;

  void Fade(float start, float end, float delay);
  void Fade(float start, float end) { Fade(start, end, 1); }
  float target() const { return target_; }

  void onStart() override;
  void onFrame() override;
  void onInterface() override;

 private:
  // The network service is active and this peer's scene is not loaded yet.
  bool clientLoading();
  float target_ = 0;
};

}  // namespace valkor
