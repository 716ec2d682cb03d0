#include "game/hud/panel_instance_bullet.h"

#include "game/core/timeline.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

void PanelInstanceBullet::onEnable() {
  if (!shown_) timeline(world(), "offer", "bullet open");
  shown_ = true;
  if (!package.empty()) {
    size_t on = static_cast<size_t>(world().random().range(0, static_cast<int>(package.size())));
    for (size_t i = 0; i < package.size(); ++i)
      if (SceneObject* o = package[i].get(); o && o->activeSelf() != (i == on)) o->setActive(i == on);
  }
  close.hide(world());
}

// The closers say "closed" (PlayerHUDCanvas::ClosedBulletPanel, the bag's reward): a panel that
// goes with its scene closes nothing.
void PanelInstanceBullet::onDisable() {
  shown_ = false;
  close.delayBool = false;
}

void PanelInstanceBullet::onFrame() {
  if (close.step(world()) && UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("123")))
    UnityCallSDK::U3dCallSDK("123");
}

}  // namespace valkor
