/*
 * Clears bag flags 1 to 4, then restarts the HUD's supply panel; either part is skipped when its
 * object is missing.
 */
#include "game/hud/package_mgr.h"

#include "game/hud/change_package.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

void PackageMgr::reset() {
  if (ChangePackage* carousel = ChangePackage::_Instance(world()))
    for (int flag = 1; flag <= 4; ++flag) carousel->setFlag(flag, false);
  PlayerHUDCanvas* hud = world().findObjectOfType<PlayerHUDCanvas>();
  if (!hud) return;
  hud->ShowADWeapon();
  // Cleared last, so ShowADWeapon cannot overwrite it.
  hud->count = 0;
  if (hud->infoText) hud->infoText->setText("");
}

}  // namespace valkor
