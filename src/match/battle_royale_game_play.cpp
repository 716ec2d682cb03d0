/*
 * Runs the gathering phase before a battle and, on the server, watches for the battle's end.
 * onStart scales the zone times, prepares the HUD, reports the new level and notes the scene time
 * in timeTmp. Until the battle starts, onFrame calls gathering, which shows the countdown and lets
 * the server count towards timeTmp + CountdownToPlane. Passing that moment sets IsBattleStart,
 * after which countAlive may name a winner and set IsBattleEnded.
 */
#include "match/battle_royale_game_play.h"

#include <cmath>

#include "core/timeline.h"
#include "core/valkor.h"
#include "framework/character_system.h"
#include "hud/player_hud_canvas.h"
#include "match/game_manager.h"
#include "platform/services.h"
#include "sdk/call_ads_mgr.h"
#include "sdk/unity_call_sdk.h"

namespace valkor {

namespace {
void setActive(const Ref<SceneObject>& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

void BattleRoyaleGamePlay::describeNet(NetOps<BattleRoyaleGamePlay>& n) {
  n.sync(&BattleRoyaleGamePlay::CountdownToPlaneSync);
  n.sync(&BattleRoyaleGamePlay::CentreArea);
  n.sync(&BattleRoyaleGamePlay::Radius);
  n.sync(&BattleRoyaleGamePlay::LerpValue);
}

void BattleRoyaleGamePlay::OnLerpValue(float) {}

float BattleRoyaleGamePlay::zoneTimeFactor(int botMax) {
  switch (botMax) {
    // The sizes count bots only; with 19 of them an area's Time of 60 becomes 180.
    case 19: return 3.f;
    case 39: return 3.5f;
    case 59: return 4.f;
    // Any other size keeps the phase times as set: a factor of 0 would close every phase at once.
    default: return 1.f;
  }
}

void BattleRoyaleGamePlay::onStart() {
  Valkor& v = Valkor::get();
  GameManager* gm = v.gameManager.get();
  PlayerHUDCanvas* hud = v.Hud.get();
  Prefs& prefs = *platform(world()).prefs;

  if (gm && isAloneMode(gm->modelstate)) {
    float factor = zoneTimeFactor(gm->BotMax);
    // Scales the areas in place, so a second run on the same DeadAreas would multiply the times
    // again.
    for (auto& area : DeadAreas) area.Time *= factor;
  }
  if (gm) gm->IsAutoSpawn = true;

  if (SceneObject* centre = world().find("CentreOfBattle"))
    CentreArea = centre->transform.position();
  else
    world().log().warning("There have no Centre of Battle object");

  if (hud) hud->showgift = false;
  UnityCallSDK::shared().resetGame = false;
  IsBattleEnded = false;
  IsBattleStart = false;
  if (hud) {
    setActive(hud->luckgift, true);
    tweens(world()).restart("narrow");
  }

  // 0 means that no earlier start was recorded: the tip is shown and the setting written, so the
  // next start takes the first branch.
  if (prefs.getInt("FirstPlay") != 0) {
    if (hud) {
      setActive(hud->allButtonsTip, false);
      setActive(hud->MoveBtn, true);
    }
  } else {
    UnityCallSDK::U3dCallFireBase("tutorial_begin", "");
    if (hud) {
      setActive(hud->MoveBtn, false);
      setActive(hud->allButtonsTip, true);
    }
    prefs.setInt("FirstPlay", 1);
  }
  if (hud) hud->noFirstDie = false;

  UnityCallSDK::U3dCallFireBase("level_begin", "0", {"0"});
  if (gm) {
    static const char* const kDifficulty[] = {"easy", "ordinary", "difficult"};
    int m = static_cast<int>(gm->modelstate);
    // The half of the range gives the event and m % 3 the difficulty: m = 4 sends "level_begin_1"
    // with "ordinary". BotMax + 1 counts the player too.
    if (m >= 0 && m <= 5)
      UnityCallSDK::U3dCallFireBase(m < 3 ? "level_begin_0" : "level_begin_1", std::to_string(gm->BotMax + 1),
                                    {kDifficulty[m % 3]});
  }

  auto& sdk = UnityCallSDK::shared();
  sdk.startTime = platform(world()).wallClock->localNowText();
  sdk.beginTimer = true;

  timeTmp = static_cast<float>(world().time().timeSinceLevelLoad);
  NetworkGameplayManager::onStart();
}

void BattleRoyaleGamePlay::countAlive() {
  allPlayer = world().findObjectsWithTag("Player");
  int count = 0;
  // Index of the last living player found; with a count of 1 that is the sole survivor.
  int last = -1;
  for (size_t i = 0; i < allPlayer.size(); ++i) {
    auto* c = allPlayer[i] ? allPlayer[i]->getComponent<CharacterSystem>() : nullptr;
    if (c && c->IsAlive) {
      ++count;
      last = static_cast<int>(i);
    }
  }
  PlayersAlive = count;
  // Needs IsBattleStart, as a player alone while gathering would otherwise win. With nobody alive
  // last stays -1 and the battle ends without a winner.
  if (IsBattleStart && !IsBattleEnded && count <= 1) {
    if (last >= 0) {
      auto* c = allPlayer[last]->getComponent<CharacterSystem>();
      if (c && c->NetID != -1) PlayerWin(c->connectionToClient());
    }
    IsBattleEnded = true;
  }
}

void BattleRoyaleGamePlay::gathering() {
  PlayerHUDCanvas* hud = Valkor::get().Hud.get();
  if (hud && hud->CountdownText) {
    if (CountdownToPlaneSync < 1) {
      hud->CountdownText->setText("");
    } else {
      hud->CountdownText->setText(std::to_string(CountdownToPlaneSync.get()));
      // isRes makes this a single announcement: values above 1 clear it, and the first frame at 1
      // shows the offer and sets it.
      if (CountdownToPlaneSync > 1) {
        isRes = false;
      } else if (!isRes) {
        if (CallAdsMgr* ads = CallAdsMgr::Instance()) ads->AddId({"121", 3});
        hud->ShowADWeapon();
        isRes = true;
        hud->ShowInfoText("Fight now! The last chance to get a gun！");
      }
    }
  }
  if (hud) {
    setActive(hud->outPlanebtn, false);
    hud->BroadcastingText("Gather the gear as soon as possible. We still have time to go", 0.5f);
  }
  if (!isServer()) return;
  // In single precision like timeTmp, so that the first frame reads exactly CountdownToPlane.
  float sceneTime = static_cast<float>(world().time().timeSinceLevelLoad);
  // With CountdownToPlane at 30 and 10.4 s gone, 19.6 becomes 19. During the last second the value
  // is 0, which blanks the text.
  CountdownToPlaneSync = static_cast<int>(std::trunc(timeTmp + CountdownToPlane - sceneTime));
  if (sceneTime > timeTmp + CountdownToPlane) {
    if (hud) {
      hud->showgifttip = false;
      setActive(hud->luckgift, false);
    }
    isEscape = false;
    timeAreaTmp = static_cast<float>(world().time().time);
    IsBattleStart = true;
    if (GameManager* gm = Valkor::get().gameManager.get()) gm->IsBattleStart = true;
    IsBattleEnded = false;
    timeline("match", "battle start");
    getInThePlane();
  }
}

void BattleRoyaleGamePlay::getInThePlane() {
  // The plane and the bots that board it are added with their own components; without them the
  // battle starts on the ground.
}

void BattleRoyaleGamePlay::onFrame() {
  PlayerHUDCanvas* hud = Valkor::get().Hud.get();
  if (hud && hud->AliveText) hud->AliveText->setText(std::to_string(PlayersAlive.get()) + " Alive");
  // Counted before gathering, so the frame that starts the battle cannot also end it; the win
  // check first applies a frame later.
  if (isServer()) countAlive();
  if (!IsBattleStart) gathering();
  NetworkGameplayManager::onFrame();
}

}  // namespace valkor
