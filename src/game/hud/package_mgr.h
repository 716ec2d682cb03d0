#pragma once
// The supply reset: each time its object is switched on, 0.1 s of game time later the match's bag
// flags are cleared and the HUD shows the supply panel afresh (its phase count and text cleared).

#include "engine/engine.h"

namespace valkor {

class PackageMgr : public Component {
  VALKOR_COMPONENT(PackageMgr, Component)

 public:
  static constexpr double kDelay = 0.1;

  void onEnable() override { callLater(kDelay, &PackageMgr::reset); }

 private:
  void reset();
};

}  // namespace valkor
