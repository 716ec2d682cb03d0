/*
 * onEnable hides the button and stamps the real time; onFrame measures from that stamp and
 * switches it on.
 */
#include "game/hud/dealy_btn.h"

namespace valkor {

void DealyBtn::onEnable() {
  if (closedBtn) closedBtn->setActive(false);
  waiteTime = world().time().realtimeSinceStartup;
}

void DealyBtn::onFrame() {
  if (waiteTime != 0 && world().time().realtimeSinceStartup - waiteTime >= 1 && closedBtn && !closedBtn->activeSelf())
    closedBtn->setActive(true);
}

}  // namespace valkor
