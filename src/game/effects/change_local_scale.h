#pragma once
// The out-of-plane button's appearance: hidden and not clickable for 8 s after it is enabled
// (each enable schedules its own CanClick), then clickable and pulsing between 0.9 and 1.1 in
// scale by 0.004 a frame. The first time it becomes clickable on a profile that never left the
// plane, the HUD's out-of-plane tip shows; disabling hides the tip.

#include "engine/engine.h"

namespace valkor {

class ChangeLocalScale : public Component {
  VALKOR_COMPONENT(ChangeLocalScale, Component)

 public:
  bool isEnable = false;  // growing
  bool canClick = false;
  bool showTip = false;   // the tip was handled

  void CanClick();

  void onStart() override;
  void onEnable() override;
  void onFrame() override;
  void onDisable() override;
};

}  // namespace valkor
