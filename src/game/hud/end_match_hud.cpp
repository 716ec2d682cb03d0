/*
 * Takes a match from its result screen to the exit. setUp splits into win and loss, and a loss
 * either offers a revive for an advertisement or is final; recordMatchEnd fixes the match length
 * once the result is final. ShowSettlement then credits the coins, GetDoubleCoin can credit them
 * again, and leave reports the figures and quits. MatchRecord lives in the world state and not on
 * this screen, so the end time and the first credit happen once per match even if the screen is
 * set up again.
 */
#include "game/hud/end_match_hud.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/hud/fly_btn_manager.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/match/network_gameplay_manager.h"
#include "game/match/players_manager.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/banner_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {

void setText(const Ref<Text>& t, const std::string& s) {
  if (t) t->setText(s);
}

void bannerOff() {
  if (BannerManager* bm = BannerManager::Instance()) bm->setBannerShown(false);
}

void setBannerState(int state) {
  if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->bannerState = state;
}

// Closes the native banner and sets the banner refresh timer (-1 stopped, 0 running).
void hideBanner(int state) {
  UnityCallSDK::U3dCallSDK("112");
  bannerOff();
  setBannerState(state);
}

bool placementReady(const char* id) { return UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(id)); }

void logFailedWrite(World& w, std::string_view key, const WriteStatus& st) {
  if (!st) w.log().error(fmt::format("{} could not be saved: {}", key, st.reason));
}

// Gives an empty record when the match, its players manager or the game manager is missing, so
// callers can use the result without a test.
PlayerData localPlayerData(World& w) {
  Valkor& v = Valkor::of(w);
  NetworkGameplayManager* match = v.NetworkGameplay.get();
  GameManager* gm = v.gameManager.get();
  if (match && match->playersManager && gm) return match->playersManager->GetPlayerData(gm->PlayerNetID);
  return {};
}

}  // namespace

EndMatchHUD::MatchRecord& EndMatchHUD::record(World& w) {
  MatchRecord& r = w.state<MatchRecord>();
  NetworkGameplayManager* match = Valkor::of(w).NetworkGameplay.get();
  // A different match manager means a new match: the record starts over, which allows its end and
  // its coins to be recorded again.
  if (r.match.get() != match) {
    r = MatchRecord{};
    r.match = match;
  }
  return r;
}

// For example, with multiplier 1.5, 10 coins per kill, place base 100, 3 kills and 4 alive on page
// 0: the kill term is 45, the place term is 150 / 4 = 37.5 floored to 37, and the result is 82. A
// mode without a rule pays nothing.
int EndMatchHUD::settlementCoins(ModelState mode, int kills, int alive, int maxPlayers) {
  const ModeRule* rule = ModeRules::of(mode);
  if (!rule) return 0;
  const double M = rule->coinMultiplier;
  const int P = rule->coinsPerKill, B = rule->placeBase;
  // P·k and B·k in single precision, the products with M in double precision, as the table is
  // defined; the terms are floored one by one.
  float pk = static_cast<float>(P) * static_cast<float>(kills);
  double killTerm = std::floor(M * static_cast<double>(pk));
  double placeTerm = 0;
  if (rule->page == 0) {
    // At least 1 is used as divisor, because rank(), which ShowSettlement passes here, is 0 when
    // there is no match.
    placeTerm = std::floor(M * B / std::max(alive, 1));
  } else if (maxPlayers > 0) {
    float bk = static_cast<float>(B) * static_cast<float>(kills);
    // On the other pages the place term grows with the kills and is not multiplied by M.
    placeTerm = std::floor(bk / static_cast<float>(maxPlayers));
  }
  double total = killTerm + placeTerm;
  // Written as a negation so that a NaN also gives 0. The cap below comes before the cast, since
  // converting a double outside the range of int is undefined.
  if (!(total > 0)) return 0;
  if (total >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(total);
}

// 3725 s gives 1 h, 2 min and 5 s, so "01:02:05"; 65.9 s gives "01:05", as fractions are cut.
// Negative and non-finite times count as 0, and the upper cap keeps the casts in range.
std::string EndMatchHUD::durationText(double t) {
  if (!std::isfinite(t) || t < 0) t = 0;
  if (t > 1e9) t = 1e9;
  long long h = static_cast<long long>(t / 3600);
  double rest = t - 3600.0 * static_cast<double>(h);
  long long m = static_cast<long long>(rest / 60);
  long long s = static_cast<long long>(rest - 60.0 * static_cast<double>(m));
  if (h == 0) return fmt::format("{:02}:{:02}", m, s);
  return fmt::format("{:02}:{:02}:{:02}", h, m, s);
}

int EndMatchHUD::rank() const {
  if (win) return 1;
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  if (!match) return 0;
  // Until the match has stored a rank, the number of players still alive stands for it.
  return match->EndgameRanked > 0 ? match->EndgameRanked : match->PlayersAlive.get();
}

bool EndMatchHUD::reviveOffered() const { return reviveOffered_ && relivePanel && relivePanel->activeSelf(); }

void EndMatchHUD::onEnable() {
  if (object().activeInHierarchy()) setUp();
}

void EndMatchHUD::setUp() {
  World& w = world();
  Valkor& v = Valkor::of(w);
  PlayerHUDCanvas* hud = v.Hud.get();
  setActive(hide, false);
  if (hud) {
    setActive(hud->packageBtn, false);
    setActive(hud->playerHud, false);
  }
  setActive(settlePannel, false);
  setActive(settlePannelalone, false);
  // Starts the count of wheel spins again, which makes the free ones available after this match.
  logFailedWrite(w, pref::LettoryCount.name, pref::write(*platform(w).prefs, pref::LettoryCount, 0));
  UnityCallSDK::shared().loadADTip = loadADTip;
  // Cleared for every result; just the offer branch of setUpLoss raises it again.
  reviveOffered_ = false;
  if (win)
    setUpWin();
  else
    setUpLoss();
}

void EndMatchHUD::showNative(Image* target, Image* button, const char* stage) {
  bannerOff();
  UnityCallSDK::ShowAds("126", target, button, stage);
}

void EndMatchHUD::setUpWin() {
  FlyBtnManager::closeSupplyButton(world(), true, true);
  setBannerState(-1);
  if (btn) btn->color = Color::white(0);
  UnityCallSDK::U3dCallSDK("112");
  showNative(icon.get(), btn.get(), "Stage_End_Game");
  PauseHolds& holds = PauseHolds::of(world());
  // Taken before "lose" is released, so there is no moment between the two without a hold.
  holds.hold(world(), "win");
  holds.release(world(), "lose");
  recordMatchEnd();
  commonTexts();
}

// Three cases: placement "55" is ready and the player was revived before, which is final; it is
// ready and no revive was used, which opens the offer; or it is not ready, which is final too.
// Both final cases record the match end, the offer does not.
void EndMatchHUD::setUpLoss() {
  World& w = world();
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  setActive(quitReliveBtn, false);
  bool ready = placementReady("55");
  // Relive sets noFirstDie, so a second death does not get another offer.
  bool revived = hud && hud->noFirstDie;
  if (ready && revived) {
    recordMatchEnd();
    FlyBtnManager::closeSupplyButton(w, true, false);
    setActive(relivePanel, false);
    setActive(loadADTip, false);
    if (time) setActive(Ref<SceneObject>(&time->object()), false);
    setActive(reliveBtn, false);
    setBannerState(-1);
    UnityCallSDK::U3dCallSDK("112");
    if (btn) btn->color = Color::white(0);
    showNative(icon.get(), btn.get(), "Stage_End_Game");
    setActive(quitBtn, true);
    for (auto& o : gameObjects) setActive(o, true);
  } else if (ready) {
    setBannerState(-1);
    if (reliveBtnIcon) reliveBtnIcon->color = Color::white(0);
    UnityCallSDK::U3dCallSDK("112");
    showNative(reliveIcon.get(), reliveBtnIcon.get(), "Stage_Relive_Banner");
    setActive(relivePanel, true);
    chooseBag();
    // Seconds shown on the offer; onFrame counts them down.
    timer = 10;
    setActive(loadADTip, false);
    setActive(reliveBtn, true);
    setActive(quitBtn, false);
    if (SceneObject* b = reliveBtn.get()) {
      // An earlier pulse is stopped first, so that two tweens do not drive the same scale.
      tweens(w).stop("relive");
      Tween t;
      t.id = "relive";
      t.target = b;
      t.kind = Tween::Kind::Scale;
      t.from = b->transform.localScale;
      t.to = {1.2f, 1.2f, 1.2f};
      t.duration = 0.5;
      t.clock = Clock::Real;
      t.yoyo = true;
      tweens(w).add(std::move(t));
    }
    // The match end is not recorded here because play may go on; WaiveRelive records it if the
    // offer is declined.
    reviveOffered_ = true;
    timeline(w, "relive", "offer");
  } else {
    // No revive can be paid for: this is the final result, and no drop box comes behind it.
    recordMatchEnd();
    FlyBtnManager::closeSupplyButton(w, true, false);
    if (time) setActive(Ref<SceneObject>(&time->object()), false);
    setActive(reliveBtn, false);
    setActive(quitBtn, true);
    for (auto& o : gameObjects) setActive(o, true);
  }
  CallAdsMgr::Push({"162", 1.5f});
  commonTexts();
}

void EndMatchHUD::commonTexts() {
  World& w = world();
  Valkor& v = Valkor::of(w);
  PlayerData me = localPlayerData(w);
  setText(PlayerName, me.Name);
  setText(KillCount, std::to_string(me.Score));
  GameManager* gm = v.gameManager.get();
  // False also when there is no game manager; the two rank texts are then filled but hidden, as in
  // the alone modes.
  bool classic = gm && !isAloneMode(gm->modelstate);
  NetworkGameplayManager* match = v.NetworkGameplay.get();
  int r = rank();
  setText(Rank, "#" + std::to_string(r));
  setText(Rank2, fmt::format("#{}/{}", r, match ? match->PlayersAliveMax.get() : 0));
  if (Rank) setActive(Ref<SceneObject>(&Rank->object()), classic);
  if (Rank2) setActive(Ref<SceneObject>(&Rank2->object()), classic);
  timeline(w, "result", fmt::format("{} rank #{}/{} kills {}", win ? "win" : "lose", r,
                                    match ? match->PlayersAliveMax.get() : 0, me.Score));
}

void EndMatchHUD::chooseBag() {
  relive = nullptr;
  int n = static_cast<int>(relives.size());
  if (n == 0) return;
  int r = world().random().range(0, n);
  for (auto& bag : relives) {
    if (!bag) continue;
    // Bags are matched by id, which counts from 1, and not by their place in the list: a draw of 2
    // picks id 3. If no bag has that id, relive stays null and Relive selects none.
    bool chosen = bag->id == r + 1;
    setActive(Ref<SceneObject>(&bag->object()), chosen);
    if (chosen && !relive) relive = bag;
  }
}

void EndMatchHUD::onFrame() {
  if (win) return;
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  // Only an open, unused revive offer needs the work below.
  if (!hud || hud->noFirstDie || !relivePanel || !relivePanel->activeSelf()) return;
  for (auto& o : gameObjects) setActive(o, false);
  // Unscaled time, because the countdown has to run while the game is paused.
  timer -= static_cast<float>(world().time().unscaledDeltaTime);
  // Reaching zero only stops the display; the offer stays open until it is taken or waived.
  if (timer < 0) timer = 0;
  setText(time, fmt::format("{:.0f}", timer));
  // The timer starts at 10, so quitReliveBtn appears about two seconds into the offer.
  if (timer > 7 && timer <= 8) setActive(quitReliveBtn, true);
}

void EndMatchHUD::GetRelive() {
  Valkor& v = Valkor::of(world());
  // Asked again at the press, since the placement may have stopped being ready after the offer
  // opened.
  if (!placementReady("55")) {
    setActive(v.tip, true);
    return;
  }
  setActive(loadADTip, true);
  setActive(quitBtn, true);
  UnityCallSDK::shared().isDead = true;
  // The advertisement can outlast this screen, so the callback tests the Ref before it revives.
  Ref<EndMatchHUD> self(this);
  UnityCallSDK::U3dCallSDKAction(
      [self] {
        if (EndMatchHUD* s = self.get()) s->Relive();
      },
      "55");
}

void EndMatchHUD::Relive() {
  World& w = world();
  Valkor& v = Valkor::of(w);
  PlayerHUDCanvas* hud = v.Hud.get();
  UnityCallSDK::U3dCallSDK("112");
  setBannerState(0);
  reviveOffered_ = false;
  if (hud) {
    // Marks the one revive as used: onFrame stops the countdown and setUpLoss treats the next
    // death as final.
    hud->noFirstDie = true;
    setActive(hud->Canvas, true);
    setActive(hud->playerHud, true);
  }
  setActive(loadADTip, false);
  // The death that opened this screen no longer ends the match: a later one ranks it.
  if (NetworkGameplayManager* match = v.NetworkGameplay.get()) match->EndgameRanked = 0;
  CharacterSystem* c = v.playerManager ? v.playerManager->PlayingCharacter.get() : nullptr;
  // Health is written on the server's copy of the character alone.
  if (c && c->isServer()) c->HP = 100;
  timeline(w, "relive", "revived");
  if (hud) hud->ClosePanelByName("Lose");
  if (c)
    if (auto* inventory = c->getComponent<CharacterInventory>()) {
      if (item) inventory->PickupItemCallback(item);
      inventory->UpdateInventoryToAll();
    }
  if (hud) {
    hud->TogglePanelByName("Inventory");
    hud->TogglePanelByName("Inventory");
  }
  PauseHolds& holds = PauseHolds::of(w);
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  if (sdk && sdk->isvivo) {
    // The "menu" hold is taken before "lose" is released below, so the game stays paused behind
    // the menu.
    holds.hold(w, "menu");
    if (hud) hud->OpenPanelByName("InGameMenu");
  }
  holds.release(w, "lose");
  // The bag drawn by chooseBag is given last, after the character has its health back and the
  // inventory was updated.
  if (GetADWeaponRelive* bag = relive.get()) bag->Select();
}

void EndMatchHUD::recordMatchEnd() {
  World& w = world();
  MatchRecord& r = record(w);
  // The first call of a match decides; later result screens do not move the end time or the
  // length.
  if (r.endRecorded) return;
  r.endRecorded = true;
  auto& sh = UnityCallSDK::shared();
  sh.endTime = platform(w).wallClock->localNowText();
  auto start = secondsOfDateTimeText(sh.startTime);
  auto end = secondsOfDateTimeText(sh.endTime);
  // The length is a difference of wall-clock times, so pauses count. It is 0 when a text cannot be
  // read or the clock was set back between the two.
  sh.singleTimer = start && end && *end >= *start ? static_cast<double>(*end - *start) : 0;
}

void EndMatchHUD::WaiveRelive() {
  setActive(relivePanel, false);
  reviveOffered_ = false;
  // Declining makes the loss final, so the end is recorded now and the screen gets the same native
  // advertisement and objects as a loss after a revive.
  recordMatchEnd();
  timeline(world(), "relive", "waived");
  setActive(quitBtn, true);
  // The final result: as on the other result paths, no drop box comes behind it.
  FlyBtnManager::closeSupplyButton(world(), true, true);
  setBannerState(-1);
  if (btn) btn->color = Color::white(0);
  UnityCallSDK::U3dCallSDK("112");
  showNative(icon.get(), btn.get(), "Stage_End_Game");
  for (auto& o : gameObjects) setActive(o, true);
}

// Can be called again for the same match: the coins are credited once and the stored amount is
// shown after that. The texts of both panels are filled, and the mode decides which one opens.
void EndMatchHUD::ShowSettlement() {
  World& w = world();
  Valkor& v = Valkor::of(w);
  if (FlyBtnManager* fly = FlyBtnManager::_Instance(w)) fly->isOpen = true;
  if (PlayerHUDCanvas* hud = v.Hud.get()) {
    setActive(hud->MoveBtn, false);
    setActive(hud->playerHud, true);
  }
  hideBanner(0);
  FlyBtnManager::closeSupplyButton(w, false, false);
  PlayerData me = localPlayerData(w);
  int k = me.Score;
  setText(settleName, me.Name);
  setText(settleNamealone, me.Name);
  setText(settleKill, std::to_string(k));
  setText(settleKillalone, std::to_string(k));
  int r = rank();
  setText(settleRank, std::to_string(r));
  std::string duration = durationText(UnityCallSDK::shared().singleTimer);
  setText(settleTime, duration);
  setText(settleTimealone, duration);

  GameManager* gm = v.gameManager.get();
  ModelState mode = gm ? gm->modelstate : ModelState::OrdinaryEas;
  NetworkGameplayManager* match = v.NetworkGameplay.get();
  MatchRecord& rec = record(w);
  Prefs& prefs = *platform(w).prefs;
  // Read before the write below changes the value, as the end of this function still needs to know
  // whether it was locked.
  bool mayUnlock = pref::read(prefs, pref::unlockalone) == pref::kUnlockLocked;
  bool unlockStored = false;
  if (rec.settled) {
    // The stored amount includes a doubling made earlier.
    allCoin = rec.allCoin;
  } else {
    allCoin = settlementCoins(mode, k, r, match ? match->PlayersAliveMax.get() : 0);
    // The first settlement's coins and the unlock it earns are one write.
    PrefChange unlockChange = pref::change(pref::unlockalone, pref::kUnlockMayUnlock);
    // The list of extra changes has length 1 or 0, so nothing but the coins is written when there
    // is no unlock to earn.
    pref::CoinBalance b = pref::addCoins(prefs, allCoin, {&unlockChange, mayUnlock ? 1u : 0u});
    if (b.status) {
      unlockStored = mayUnlock;
      // Set only after the write succeeded, which is what lets a failed settlement be tried again.
      rec.settled = true;
      rec.allCoin = allCoin;
      timeline(w, "settle", fmt::format("coins +{} balance {}", allCoin, b.coins));
    } else {
      // Nothing was credited: the screen shows none, and a later call tries again.
      w.log().error("coin could not be saved: " + b.status.reason);
      timeline(w, "settle", "failed " + quote(b.status.reason));
      allCoin = 0;
    }
  }
  setActive(isAloneMode(mode) ? settlePannelalone : settlePannel, true);
  setText(settleCoin, std::to_string(allCoin));
  setText(settleCoinalone, std::to_string(allCoin));
  if (mayUnlock) {
    setActive(unlock, true);
    // Reached when the coin write failed or the match was settled earlier: the unlock is then
    // written by itself and does not depend on the coins.
    if (!unlockStored)
      logFailedWrite(w, pref::unlockalone.name, pref::write(prefs, pref::unlockalone, pref::kUnlockMayUnlock));
  } else {
    setActive(unlock, false);
  }
}

void EndMatchHUD::ADDoubleGoin() {
  if (!placementReady("59")) {
    setActive(adtip, true);
    return;
  }
  Ref<EndMatchHUD> self(this);
  UnityCallSDK::U3dCallSDKAction(
      [self] {
        if (EndMatchHUD* s = self.get()) s->GetDoubleCoin();
      },
      "59");
}

void EndMatchHUD::GetDoubleCoin() {
  World& w = world();
  MatchRecord& rec = record(w);
  // The record is preferred to the member, which may be unset on a screen that did not settle the
  // match itself.
  if (rec.settled) allCoin = rec.allCoin;
  // Adds the settled amount a second time: 120 credited before and 120 now make the 240 shown.
  // After a failed write the function returns with amount and texts unchanged.
  pref::CoinBalance b = pref::addCoins(*platform(w).prefs, allCoin);
  if (!b.status) {
    w.log().error("coin could not be saved: " + b.status.reason);
    timeline(w, "settle", "failed " + quote(b.status.reason));
    return;
  }
  // Above half of the int range doubling would overflow, so the amount stops at the maximum.
  allCoin = allCoin > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max() : allCoin * 2;
  if (rec.settled) rec.allCoin = allCoin;
  timeline(w, "settle", fmt::format("double coins {} balance {}", allCoin, b.coins));
  setText(settleCoin, std::to_string(allCoin));
  setText(settleCoinalone, std::to_string(allCoin));
}

void EndMatchHUD::QutGame() { leave(false); }
void EndMatchHUD::AgainGmae() { leave(true); }

// Reports the match and quits it, either to play again or for good. The order matters: the reports
// read the match, the rank and the mode, so QuitGame comes last.
void EndMatchHUD::leave(bool again) {
  World& w = world();
  Valkor& v = Valkor::of(w);
  auto& sh = UnityCallSDK::shared();
  Prefs& prefs = *platform(w).prefs;
  if (again) sh.again = true;
  PlayerHUDCanvas* hud = v.Hud.get();
  if (hud) {
    setActive(hud->playerHud, true);
    hud->showgifttip = false;
    setActive(hud->MoveBtn, true);
  }
  if (!again) hideBanner(0);
  // Tested before the first finish is stored below, so the very first exit does not request "107"
  // and later ones do.
  if (pref::read(prefs, pref::firstfinish) == 1) {
    // The menu covers itself until the exit advertisement ends, only when it was asked for.
    if (UnityCallSDK::U3dCallSDK("107"))
      if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->zhezhao = true;
  }
  PlayerData me = localPlayerData(w);
  UnityCallSDK::U3dCallFireBase("post_score", std::to_string(me.Score), {std::to_string(rank())});
  if (pref::read(prefs, pref::firstfinish) == 0) {
    UnityCallSDK::U3dCallFireBase("first_finish", "");
    logFailedWrite(w, pref::firstfinish.name, pref::write(prefs, pref::firstfinish, 1));
  }
  UnityCallSDK::U3dCallFireBase("level_end", "0", {"0"});
  // The end time moves to the moment of leaving, while singleTimer keeps the length that
  // recordMatchEnd measured.
  sh.endTime = platform(w).wallClock->localNowText();
  UnityCallSDK::U3dCallFireBase("gametime_single", sh.startTime + "-" + sh.endTime, {fmt::format("{}", sh.singleTimer)});
  if (GameManager* gm = v.gameManager.get())
    if (const ModeRule* rule = ModeRules::of(gm->modelstate))
      UnityCallSDK::U3dCallFireBase(rule->endEvent, std::to_string(gm->BotMax + 1), {std::string(rule->difficultyWord)});
  timeline(w, "result", again ? "again" : "quit");
  if (hud) hud->ClosePanelByName("Lose");
  // Clears the holds as a whole, since "win", "lose" or "menu" may be in force by now and the next
  // match must not start paused.
  PauseHolds::of(w).clear(w);
  sh.beginTimer = false;
  if (GameManager* gm = v.gameManager.get()) {
    sh.resetGame = true;
    if (!again) {
      bannerOff();
      UnityCallSDK::U3dCallSDK("112");
    }
    gm->QuitGame();
  }
}

void EndMatchHUD::EnableSpectre(bool on) {
  if (PlayerManager* pm = Valkor::of(world()).playerManager.get()) pm->SpectreMode(on);
}

void EndMatchHUD::ShowHide() {
  Prefs& prefs = *platform(world()).prefs;
  // This is the value ShowSettlement stores when it finds the mode locked.
  if (pref::read(prefs, pref::unlockalone) == pref::kUnlockMayUnlock) {
    setActive(hide, true);
    UnityCallSDK::U3dCallFireBase("tutorial_alone_begin", "");
  } else {
    setActive(hide, false);
  }
}

}  // namespace valkor
