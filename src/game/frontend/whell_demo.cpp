#include "game/frontend/whell_demo.h"

namespace valkor {

void WhellDemo::onStart() {
  Ref<WhellMgr> w = whell;
  World* wd = &world();
  // The wheel clears its callback once it has reported, so each spin sets it again.
  if (Button* b = startBtn.get())
    b->onClick.add([w, wd] {
      if (WhellMgr* m = w.get()) {
        m->SetOnFinishCallback([wd] { wd->log().info("转盘结束"); });
        m->OnStartClick();
      }
    });
  if (Button* b = randomBtn.get())
    b->onClick.add([w] {
      if (WhellMgr* m = w.get()) m->OnStopRandom();
    });
}

}  // namespace valkor
