/*
 * Handles the two ways out of the in-game menu. Resume gives back the menu's own pause hold and
 * locks the mouse again; Disconnect resets the HUD buttons, clears the pause holds, hides the
 * banner, quits through the game manager and unlocks the mouse. Both then close the menu and hide
 * the supply button.
 */
#include "game/hud/game_menu_canvas.h"

#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/hud/fly_btn_manager.h"
#include "game/sdk/banner_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

namespace {
// The menu's object goes off; as a panel it says so.
void closeMenu(SceneObject& o) {
  if (auto* panel = o.getComponent<PanelInstance>())
    panel->OpenPanel(false);
  else
    o.setActive(false);
}
}  // namespace

void GameMenuCanvas::Resume() {
  World& w = world();
  // Releases the "menu" hold by name, so a hold under another name, such as "fly", stays in place.
  PauseHolds::of(w).release(w, "menu");
  MouseLock::of(w).setLocked(true);
  closeMenu(object());
  FlyBtnManager::closeSupplyButton(w, false, false);
}

void GameMenuCanvas::Disconnect() {
  World& w = world();
  Valkor& v = Valkor::of(w);
  PlayerHUDCanvas* hud = v.Hud.get();
  // Ends the supply offer before the match is quit, which is why closeSupplyButton below can be
  // called with `endOffers` false.
  if (FlyBtnManager* fly = FlyBtnManager::_Instance(w)) fly->isOpen = true;
  if (hud) {
    setActive(hud->allButtons, true);
    setActive(hud->fireBtn, true);
    setActive(hud->outPlanebtn, false);
    setActive(hud->MoveBtn, true);
  }
  PauseHolds::of(w).clear(w);
  if (GameManager* gm = v.gameManager.get()) {
    if (BannerManager* bm = BannerManager::Instance()) bm->setBannerShown(false);
    UnityCallSDK::U3dCallSDK("112");
    if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->bannerState = 0;
    gm->QuitGame();
  }
  MouseLock::of(w).setLocked(false);
  closeMenu(object());
  FlyBtnManager::closeSupplyButton(w, false, true);
  if (FlyBtnManager* fly = FlyBtnManager::_Instance(w)) setActive(fly->currengFlyBtn, false);
  if (hud) setActive(hud->packageBtn, false);
}

}  // namespace valkor
