#pragma once
// The two buttons of the in-game menu panel "InGameMenu": resume the match, or leave it the way the
// result screens leave.

#include "engine/engine.h"

namespace valkor {

class GameMenuCanvas : public Component {
  VALKOR_COMPONENT(GameMenuCanvas, Component)

 public:
  void Resume();
  void Disconnect();
};

}  // namespace valkor
