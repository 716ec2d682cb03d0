#pragma once
// A purely visual tracer: flies straight along its forward axis and goes after `lifeTime` seconds
// (switched off when it came from the effect pool, removed otherwise).

#include "engine/engine.h"

namespace valkor {

class ProjectileMove : public Component {
  VALKOR_COMPONENT(ProjectileMove, Component)

 public:
  float Speed = 100;
  float lifeTime = 1;

  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
