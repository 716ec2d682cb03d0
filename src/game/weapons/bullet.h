#pragma once
// Small timed interface effects on real time (they also expire while the game is paused): a
// `Bullet` drifts forward and goes after 2 s; a `Head` switches itself off 1.5 s after it was
// switched on.

#include "engine/engine.h"

namespace valkor {

class Bullet : public Component {
  VALKOR_COMPONENT(Bullet, Component)

 public:
  double startTime = 0;
  void onStart() override;
  void onFrame() override;
};

class Head : public Component {
  VALKOR_COMPONENT(Head, Component)

 public:
  double waiteTime = 0;
  void onEnable() override;
  void onFrame() override;
};

}  // namespace valkor
