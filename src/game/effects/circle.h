#pragma once
// A spinner: 30 degrees a second about the object's forward axis, on game time.

#include "engine/engine.h"

namespace valkor {

class Circle : public Component {
  VALKOR_COMPONENT(Circle, Component)

 public:
  void onFrame() override;
};

}  // namespace valkor
