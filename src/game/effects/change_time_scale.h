#pragma once
// Pauses the game while its object is shown: a hold on the HUD's pause holds while enabled, so the
// game resumes only when every pausing panel has closed.

#include <string>

#include "engine/engine.h"

namespace valkor {

class ChangeTimeScale : public Component {
  VALKOR_COMPONENT(ChangeTimeScale, Component)

 public:
  void onEnable() override;
  void onDisable() override;

 private:
  std::string key() const;
};

}  // namespace valkor
