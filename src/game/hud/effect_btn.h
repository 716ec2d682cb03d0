#pragma once
// A pulsing button: its scale goes to a value and back for ever, on unscaled time so that it runs
// while the match is paused.

#include "engine/engine.h"

namespace valkor {

class EffectBtn : public Component {
  VALKOR_COMPONENT(EffectBtn, Component)

 public:
  void ScaleEffect(SceneObject* go, float end, float t);
};

}  // namespace valkor
