#pragma once
// Fills the registry when its scene object is created, and asks for the frame rate when it starts.

#include "engine/engine.h"

namespace valkor {

class ValkorManager : public Component {
  VALKOR_COMPONENT(ValkorManager, Component)

 public:
  int TargetFrameRate = 60;
  bool IsMobile = false;
  Ref<SceneObject> adTip;

  void onCreate() override;
  void onStart() override;
};

}  // namespace valkor
