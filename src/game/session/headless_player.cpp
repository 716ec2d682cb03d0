#include "game/session/headless_player.h"

#include "game/core/valkor.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

void HeadlessPlayer::onCreate() { world().dontDestroyOnLoad(&object()); }

void HeadlessPlayer::onFrame() {
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  double now = world().time().realtimeSinceStartup;
  SceneObject* ammo = hud ? hud->bulletPanel.get() : nullptr;
  if (!ammo || !ammo->activeSelf()) {
    ammoOfferSeen_ = -1;
  } else {
    if (ammoOfferSeen_ < 0) ammoOfferSeen_ = now;
    if (now - ammoOfferSeen_ >= reactionSeconds) {
      hud->ClosedBulletPanel();
      ammoOfferSeen_ = -1;
    }
  }
  if (!hud || !hud->showgift) {
    offerSeen_ = -1;
    return;
  }
  if (offerSeen_ < 0) offerSeen_ = now;
  if (now - offerSeen_ >= reactionSeconds) {
    hud->HideADWeapon();
    offerSeen_ = -1;
  }
}

}  // namespace valkor
