#pragma once
// Turns a model by touch: with exactly one touch, about the world's downward axis by 0.1 degree
// per pixel the touch moved sideways this frame.

#include "engine/engine.h"

namespace valkor {

class RotateModel : public Component {
  VALKOR_COMPONENT(RotateModel, Component)

 public:
  void onFrame() override;
};

}  // namespace valkor
