#pragma once
// Watches every tooltip window each frame (TooltipInstance::IsOpenChecker). The first one
// created is the scene's instance.

#include <vector>

#include "engine/engine.h"

namespace valkor {

class TooltipInstance;

class TooltipsManager : public Component {
  VALKOR_COMPONENT(TooltipsManager, Component)

 public:
  std::vector<Ref<TooltipInstance>> AllToolTips;  // empty at start: every window of the scene

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
