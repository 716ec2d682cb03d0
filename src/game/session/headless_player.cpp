#include "game/session/headless_player.h"

#include "game/core/valkor.h"
#include "game/hud/air_package_panel.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/death_match_mod.h"
#include "game/match/tdm_game_play.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

void HeadlessPlayer::onCreate() { world().dontDestroyOnLoad(&object()); }

// The spawn menu of team deathmatch, or the two team buttons of deathmatch, while the player has
// no living character: the player's team is picked after the reaction time.
void HeadlessPlayer::answerTeamMenu(double now) {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  // Battle royale has no team menus: its frames skip the search for them.
  if (!match || dynamic_cast<BattleRoyaleGamePlay*>(match)) return;
  auto* tdm = dynamic_cast<TDMGamePlay*>(match);
  DeathMatchMod* dm = world().findObjectOfType<DeathMatchMod>();
  bool shown = (tdm && tdm->GUISpawnMenu && tdm->GUISpawnMenu->activeSelf()) || (dm && dm->buttonsShown());
  if (!shown) {
    menuSeen_ = -1;
    return;
  }
  if (menuSeen_ < 0) menuSeen_ = now;
  if (now - menuSeen_ < reactionSeconds) return;
  menuSeen_ = -1;
  if (dm && dm->buttonsShown()) {
    DeathMatchMod::Box b = team == 2 ? dm->buttonB() : dm->buttonA();
    dm->click(b.x + b.width / 2, b.y + b.height / 2);
  } else if (tdm) {
    if (team == 2)
      tdm->SpawnButtonB();
    else
      tdm->SpawnButtonA();
  }
}

void HeadlessPlayer::answerAirPackage(double now) {
  AirPackagePanel* panel = AirPackagePanel::_Instance(world());
  if (!panel || !panel->airPackage || !panel->airPackage->activeSelf()) {
    airPackageSeen_ = -1;
    airPackageTapped_ = false;
    return;
  }
  if (airPackageSeen_ < 0) airPackageSeen_ = now;
  if (now - airPackageSeen_ < reactionSeconds) return;
  if (!airPackageTapped_) {
    airPackageTapped_ = true;
    airPackageSeen_ = now;
    panel->Get();
    return;
  }
  // A shown advertisement's reward is waited for, up to a minute of real time.
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  if (sdk && sdk->_closeUI && now - airPackageSeen_ < 60) return;
  panel->Hide();
}

void HeadlessPlayer::onFrame() {
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  double now = world().time().realtimeSinceStartup;
  answerTeamMenu(now);
  answerAirPackage(now);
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
