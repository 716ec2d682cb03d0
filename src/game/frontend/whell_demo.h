#pragma once
// A bare harness for the spinning wheel: a start button, a random-stop button, and a log line when
// the wheel has finished.

#include "engine/pointer.h"
#include "game/frontend/whell_mgr.h"

namespace valkor {

class WhellDemo : public Component {
  VALKOR_COMPONENT(WhellDemo, Component)

 public:
  Ref<WhellMgr> whell;
  Ref<Button> startBtn, randomBtn;

  void onStart() override;
};

}  // namespace valkor
