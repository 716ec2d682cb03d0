// The result screens: the coin table and its edge cases, the duration text, and the screens in a
// hosted match: the frozen loss rank, the revive offer and its countdown, the revive and the death
// after it, settling once, doubling, the finish events and the exit advertisement, a win over the
// revive offer, and the pause holds left behind.

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/hud/change_package.h"
#include "game/hud/end_match_hud.h"
#include "game/hud/fly_btn_manager.h"
#include "game/hud/game_menu_canvas.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "support/game_fixture.h"
#include "support/refusing_prefs.h"

namespace valkor {
namespace {

TEST(Settlement, CoinTableWithItsEdgeCases) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    ModelState mode;
    int kills, alive, atStart, coins;
  };
  // The ordinary rows pay per kill plus a bonus divided by the rank: 50, 75 or 100 for Eas, Ord
  // and Dif. The alone rows take no rank bonus and add 100 * kills / atStart instead, so AloneOrd
  // with 3 kills of 60 players gives 3 * 12 + 5 = 41. The last row shows that the mode value 9
  // pays nothing, whatever the kills and rank.
  const Case cases[] = {
      {ModelState::OrdinaryOrd, 3, 1, 40, 97},   // 22.5 floors to 22, plus 75
      {ModelState::OrdinaryEas, 0, 7, 20, 7},    // 50 / 7
      {ModelState::AloneDif, 4, 3, 40, 70},      // 60 + 400 / 40
      {ModelState::OrdinaryDif, 1, 3, 20, 43},   // 10 + 100 / 3 = 33.3
      {ModelState::AloneEas, 1, 9, 20, 14},      // 9 + 100 / 20
      {ModelState::AloneOrd, 3, 2, 60, 41},      // 36 + 300 / 60
      // A rank below 1 counts as 1; no players at the start gives no kill share.
      {ModelState::OrdinaryEas, 0, 0, 20, 50},
      {ModelState::OrdinaryEas, 0, -4, 20, 50},
      {ModelState::AloneEas, 4, 5, 0, 36},
      {ModelState::AloneEas, 4, 5, -3, 36},
      // Never negative, never beyond the 32-bit range.
      {ModelState::OrdinaryEas, -30, 100, 20, 0},
      {ModelState::AloneDif, kMax, 1, 1, kMax},
      {static_cast<ModelState>(9), 5, 1, 20, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EndMatchHUD::settlementCoins(c.mode, c.kills, c.alive, c.atStart), c.coins)
        << static_cast<int>(c.mode) << " " << c.kills << " kills, rank " << c.alive << " of " << c.atStart;
}

TEST(Settlement, DurationText) {
  // 3725 is 1 * 3600 + 2 * 60 + 5 and shows an hour part, which 425 = 7 * 60 + 5 leaves out.
  // Fractions are cut rather than rounded, so 59.9 stays below the minute, and negative or NaN
  // input reads as zero.
  EXPECT_EQ(EndMatchHUD::durationText(3725), "01:02:05");
  EXPECT_EQ(EndMatchHUD::durationText(425), "07:05");
  EXPECT_EQ(EndMatchHUD::durationText(59.9), "00:59");
  EXPECT_EQ(EndMatchHUD::durationText(0), "00:00");
  EXPECT_EQ(EndMatchHUD::durationText(-20), "00:00");
  EXPECT_EQ(EndMatchHUD::durationText(std::nan("")), "00:00");
}

TEST(Settlement, DateTimeTextsSubtractToTheirSeconds) {
  // The pair crosses a year boundary: 30 seconds to midnight and 65 after it make 95. Month, day
  // and hour may have one digit. The rejected texts each break one rule, among them an impossible
  // date, hour 24, missing seconds, a wrong separator, a trailing space and a five-digit year.
  auto a = secondsOfDateTimeText("2026/12/31 23:59:30");
  auto b = secondsOfDateTimeText("2027/1/1 0:01:05");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*b - *a, 95);
  for (const char* bad : {"", "2026/13/1 0:00:00", "2026/2/30 1:00:00", "2026/1/1 24:00:00", "2026/1/1 1:00",
                          "2026-01-01 01:00:00", "2026/1/1 1:00:00 ", "20261/1/1 1:00:00"})
    EXPECT_FALSE(secondsOfDateTimeText(bad)) << bad;
}

// A hosted single-player match with two more characters, the wall clock in the test's hands.
struct EndScreens : ::testing::Test {
  test::HostedMatch m;
  // This clock moves only when a test advances it, so a recorded match duration is exactly the sum
  // of the advances.
  std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(
      std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) + std::chrono::hours(10));
  CharacterSystem* me = nullptr;
  std::vector<CharacterSystem*> others;

  // The test's own reads of the bridge's shared flags are in the match's world.
  WorldScope scope{m.world()};

  void SetUp() override {
    // The clock goes in before the battle starts, so that the start and the end of the match are
    // read from the same clock. Mixing it with the real one would make the durations meaningless.
    // With the two added characters three are alive, which is why a first loss ranks third.
    platform(m.world()).wallClock = clock;
    m.startBattle();
    others.push_back(m.addCharacter({30, 0, 30}, 150, "a"));
    others.push_back(m.addCharacter({-30, 0, 30}, 150, "b"));
    m.stepFrames(5);
    me = Valkor::of(m.world()).playerManager->PlayingCharacter.get();
    ASSERT_NE(me, nullptr);
  }
  World& w() { return m.world(); }
  Prefs& prefs() { return *platform(w()).prefs; }
  PlayerHUDCanvas& hud() { return *Valkor::of(w()).Hud; }
  // Each result panel carries its own EndMatchHUD, so the fields read from "Lose" and "Win" belong
  // to different objects. The panel has to exist, since the result of find is dereferenced
  // unchecked.
  EndMatchHUD& screen(const char* panel) { return *hud().find(panel)->getComponent<EndMatchHUD>(); }
  NetworkGameplayManager& match() { return *Valkor::of(w()).NetworkGameplay; }
  // A fatal hit from no one on the player's character.
  void killMe() {
    WorldScope s(w());
    // Health is lowered first so that a hit of 4 is fatal. The death goes through ApplyDamage, as
    // a hit in play would, while killOther writes the health directly; in both cases frames must
    // be stepped before the screens and the alive count are read.
    me->HP = 1;
    me->ApplyDamage(4, vec3{}, -1, 0);
  }
  void killOther(size_t i) {
    WorldScope s(w());
    others[i]->HP = 0;
  }
  void run(const std::function<void()>& f) {
    // Keeps the match's world current during the call. Functions such as UnityCallSDK::shared()
    // take no world argument and depend on that scope.
    WorldScope s(w());
    f();
  }
  bool analytics(const std::string& id) {
    // Searches the calls recorded by the plugin and compares the first argument alone. Earlier
    // calls count too, so a test that expects an event to be absent has to clear the record first.
    for (auto& c : m.plugin().callsTo("getGameProgress"))
      if (!c.args.empty() && c.args[0] == id) return true;
    return false;
  }
  bool sent(const std::string& id) {
    for (auto& s : m.plugin().sentIds())
      if (s == id) return true;
    return false;
  }
};

TEST_F(EndScreens, WithoutAReadyRevivePlacementTheLossIsFinalAndItsRankStaysFrozen) {
  // Starts from a non-zero count so that the reset made by the loss can be seen.
  ASSERT_TRUE(pref::write(prefs(), pref::LettoryCount, 4));
  killMe();
  m.stepFrames(2);
  EndMatchHUD& lose = screen("Lose");
  ASSERT_TRUE(hud().IsPanelOpened("Lose"));
  EXPECT_EQ(pref::read(prefs(), pref::LettoryCount), 0);
  int rank = match().EndgameRanked;
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(lose.Rank->text(), "#3");
  EXPECT_FALSE(lose.reviveOffered());
  EXPECT_TRUE(lose.quitBtn->activeSelf());
  for (auto& o : lose.gameObjects) EXPECT_TRUE(o->activeSelf());
  EXPECT_TRUE(PauseHolds::of(w()).held("lose"));
  // The match end was recorded at once.
  EXPECT_FALSE(UnityCallSDK::shared().endTime.empty());

  // Others dying while the player waits on the screen do not improve the rank.
  killOther(0);
  m.stepFrames(3);
  EXPECT_LT(match().PlayersAlive.get(), 3);
  run([&] { lose.ShowSettlement(); });
  EXPECT_EQ(lose.settleRank->text(), "3");
  // With no kills, rank 3 pays 50 / 3 = 16. Using the live count instead would pay more, 25 for
  // rank 2, so the amount shows that the settlement keeps the rank taken at the death.
  EXPECT_EQ(lose.allCoin, EndMatchHUD::settlementCoins(ModelState::OrdinaryEas, 0, 3, match().PlayersAliveMax));
}

TEST_F(EndScreens, TheReviveOfferCountsDownAndTheReviveGrantsTheChosenBagOnce) {
  // Readiness has to be set before the death, because the losing screen then decides between the
  // revive offer and the final result.
  m.plugin().ready("55");
  killMe();
  m.stepFrames(2);
  EndMatchHUD& lose = screen("Lose");
  ASSERT_TRUE(lose.reviveOffered());
  EXPECT_FALSE(lose.quitBtn->activeSelf());
  EXPECT_FALSE(lose.quitReliveBtn->activeSelf());
  // The bag shown is the one with id r + 1; the others are off.
  ASSERT_TRUE(lose.relive);
  for (auto& bag : lose.relives) EXPECT_EQ(bag->object().activeSelf(), bag.get() == lose.relive.get());
  // The countdown runs on real time while the game is paused; the give-up button shows from 8 s on.
  m.stepSeconds(2.5);
  // The countdown starts at 10: 10 - 2.5 = 7.5, already below the 8 at which the give-up button
  // appears.
  EXPECT_NEAR(lose.timer, 7.5, 0.05);
  EXPECT_TRUE(lose.quitReliveBtn->activeSelf());
  for (auto& o : lose.gameObjects) EXPECT_FALSE(o->activeSelf());
  // Another 10 seconds would take the timer to -2.5. It stops at 0 instead, and running out does
  // not close the offer: the player still has to choose.
  m.stepSeconds(10);
  EXPECT_EQ(lose.timer, 0);
  EXPECT_EQ(lose.time->text(), "0");
  EXPECT_TRUE(lose.reviveOffered());
  EXPECT_TRUE(UnityCallSDK::shared().endTime.empty()) << "the offer records nothing";

  // The wait on the offer is part of the match duration: these 300 seconds and the 125 after the
  // revive make the 425 checked below.
  clock->advance(std::chrono::seconds(300));
  // GetRelive only requests the advertisement and shows the loading tip. The revive itself waits
  // for the bridge's call back with the same id, so the panel is checked after sdkCall.
  run([&] { lose.GetRelive(); });
  EXPECT_TRUE(lose.loadADTip->activeSelf());
  EXPECT_TRUE(sent("55"));
  m.plugin().sdkCall("55");
  m.stepFrames(2);
  EXPECT_FALSE(hud().IsPanelOpened("Lose"));
  EXPECT_TRUE(hud().noFirstDie);
  EXPECT_EQ(me->HP.get(), 100);
  EXPECT_FALSE(PauseHolds::of(w()).paused());
  EXPECT_EQ(w().time().timeScale, 1);
  // The rank of the first death is cleared by the revive; a kept value would stand in the way of
  // ranking the later death.
  EXPECT_EQ(match().EndgameRanked, 0);
  EXPECT_EQ(m.count("relive bag " + std::to_string(lose.relive->id)), 1);

  // The second death goes straight to the results and records the duration, ad or not.
  killOther(0);
  m.stepFrames(3);
  clock->advance(std::chrono::seconds(125));
  killMe();
  m.stepFrames(3);
  ASSERT_TRUE(hud().IsPanelOpened("Lose"));
  EXPECT_FALSE(lose.reviveOffered());
  EXPECT_TRUE(lose.quitBtn->activeSelf());
  for (auto& o : lose.gameObjects) EXPECT_TRUE(o->activeSelf());
  EXPECT_EQ(UnityCallSDK::shared().singleTimer, 425);
  // One of the others has died since, so two were alive at this death.
  EXPECT_EQ(match().EndgameRanked, 2) << "the later death ranks the match";
  run([&] { lose.ShowSettlement(); });
  EXPECT_EQ(lose.settleTime->text(), "07:05");
  EXPECT_EQ(lose.Rank2->text(), "#2/" + std::to_string(match().PlayersAliveMax.get()));
}

TEST_F(EndScreens, HitsArrivingInTheFrameOfTheFirstDeathKillOnce) {
  m.plugin().ready("55");
  // A shotgun's pellets: the first is fatal and pauses the match, the rest land in the same frame.
  run([&] {
    me->HP = 1;
    for (int pellet = 0; pellet < 8; ++pellet) me->ApplyDamage(4, vec3{}, -1, 0);
  });
  m.stepFrames(3);
  // The seven later pellets must find the death already handled. A second handled death would log
  // another kill and, as the first death's offer is used up, go straight to the results.
  EXPECT_EQ(m.linesOf("kill").size(), 1u);
  EXPECT_EQ(m.count("relive offer"), 1);
  EXPECT_EQ(m.linesOf("result").size(), 1u);
  EXPECT_TRUE(screen("Lose").reviveOffered());
}

TEST_F(EndScreens, AWaivedReviveKeepsTheResultControlsAndRecordsTheEnd) {
  m.plugin().ready("55");
  killMe();
  m.stepFrames(2);
  EndMatchHUD& lose = screen("Lose");
  // Advanced before the waive, since waiving reads the clock for the end of the match.
  clock->advance(std::chrono::seconds(3725));
  run([&] { lose.WaiveRelive(); });
  // Several frames, so that a countdown step still running after the waive would get the chance to
  // hide the controls again.
  m.stepFrames(5);
  EXPECT_FALSE(lose.relivePanel->activeSelf());
  EXPECT_TRUE(lose.quitBtn->activeSelf());
  for (auto& o : lose.gameObjects) EXPECT_TRUE(o->activeSelf()) << "the countdown step leaves them after a waive";
  EXPECT_EQ(UnityCallSDK::shared().singleTimer, 3725);
  run([&] { lose.ShowSettlement(); });
  EXPECT_EQ(lose.settleTime->text(), "01:02:05");
}

TEST_F(EndScreens, OnlyAFinalResultEndsTheFlyingOfferSoNoDropBoxComesBehindIt) {
  FlyBtnManager* fly = FlyBtnManager::_Instance(w());
  ChangePackage* carousel = ChangePackage::_Instance(w());
  ASSERT_TRUE(fly && fly->flyBtn && carousel);
  m.plugin().ready("55");
  killMe();
  m.stepFrames(2);
  // isOpen being true means that the flying offer is over; a final result sets it, a pending
  // revive does not.
  EXPECT_FALSE(fly->isOpen) << "the revive offer is not a result yet";
  run([&] {
    // On the ground, the fixed button showing, no crate (taken, say).
    fly->flyBtn->setActive(true);
    carousel->isRechieveGroud = true;
    if (SceneObject* box = fly->currentDropBox.get()) w().destroy(box);
    // Cleared so that a box found later can only come from the HideFlyBtn call below.
    fly->currentDropBox = nullptr;
    screen("Lose").WaiveRelive();
  });
  EXPECT_TRUE(fly->isOpen);
  EXPECT_FALSE(fly->flyBtn->activeSelf());
  EXPECT_FALSE(carousel->isRechieveGroud);
  run([&] { fly->HideFlyBtn(); });
  EXPECT_FALSE(fly->currentDropBox) << "no drop box behind the result screen";
}

TEST_F(EndScreens, TheInGameMenuHidesTheSupplyButtonAndLeavingEndsTheOffers) {
  FlyBtnManager* fly = FlyBtnManager::_Instance(w());
  ChangePackage* carousel = ChangePackage::_Instance(w());
  GameMenuCanvas* menu = w().findObjectOfType<GameMenuCanvas>(true);
  ASSERT_TRUE(fly && fly->flyBtn && carousel && menu);
  run([&] {
    fly->flyBtn->setActive(true);
    // Takes the third flying button when the list has one and falls back to the fixed button, so
    // the check on currengFlyBtn works with a short list.
    fly->currengFlyBtn = fly->flyBtns.size() > 2 ? fly->flyBtns[2] : fly->flyBtn;
    fly->currengFlyBtn->setActive(true);
    menu->Resume();
  });
  EXPECT_FALSE(fly->flyBtn->activeSelf());
  EXPECT_FALSE(fly->isOpen) << "resuming ends no offer";
  run([&] {
    carousel->isRechieveGroud = true;
    // Leaving, unlike resuming, closes the flying offer and the carousel as well as hiding the
    // buttons.
    menu->Disconnect();
    EXPECT_TRUE(fly->isOpen);
    EXPECT_FALSE(fly->currengFlyBtn->activeSelf());
    EXPECT_FALSE(carousel->isRechieveGroud);
  });
  EXPECT_FALSE(PauseHolds::of(w()).paused());
}

TEST_F(EndScreens, SettlementIsCreditedOnceAndEveryDoublingCreditsTheShownAmount) {
  ASSERT_TRUE(pref::write(prefs(), pref::coin, 1000));
  killMe();
  m.stepFrames(2);
  EndMatchHUD& lose = screen("Lose");
  run([&] { lose.ShowSettlement(); });
  // Rank 3 without kills gives c = 16. The balance then goes 1016 after settling, 1032 after the
  // advertisement and 1064 after GetDoubleCoin, because each doubling credits the amount shown at
  // that moment: 16, then 32.
  int c = lose.allCoin;
  ASSERT_GT(c, 0);
  EXPECT_EQ(pref::read(prefs(), pref::coin), 1000 + c);
  EXPECT_EQ(lose.settleCoin->text(), std::to_string(c));
  EXPECT_TRUE(lose.settlePannel->activeSelf());
  EXPECT_FALSE(lose.settlePannelalone->activeSelf());
  run([&] { lose.ShowSettlement(); });
  EXPECT_EQ(pref::read(prefs(), pref::coin), 1000 + c) << "settled once";

  // No double-coin advertisement: the notice, nothing credited.
  run([&] { lose.ADDoubleGoin(); });
  EXPECT_TRUE(lose.adtip->activeSelf());
  EXPECT_EQ(pref::read(prefs(), pref::coin), 1000 + c);
  m.plugin().ready("59");
  run([&] { lose.ADDoubleGoin(); });
  // The credit comes with the bridge's call back, not with the request.
  m.plugin().sdkCall("59");
  m.stepFrames(2);
  EXPECT_EQ(pref::read(prefs(), pref::coin), 1000 + 2 * c);
  EXPECT_EQ(lose.settleCoin->text(), std::to_string(2 * c));
  run([&] { lose.GetDoubleCoin(); });
  EXPECT_EQ(pref::read(prefs(), pref::coin), 1000 + 4 * c);
  EXPECT_EQ(lose.allCoin, 4 * c);
  // A later look at the settlement shows the doubled amount and credits nothing.
  run([&] { lose.ShowSettlement(); });
  EXPECT_EQ(lose.allCoin, 4 * c);
  EXPECT_EQ(pref::read(prefs(), pref::coin), 1000 + 4 * c);

  // Doubling again and again saturates the amount and the balance.
  for (int i = 0; i < 40; ++i) run([&] { lose.GetDoubleCoin(); });
  // From 4 * 16 = 64, 25 doublings already reach 2^31, so 40 go far past the range; a wrapped
  // amount would turn negative.
  EXPECT_EQ(lose.allCoin, std::numeric_limits<int>::max());
  EXPECT_EQ(pref::read(prefs(), pref::coin), std::numeric_limits<int32_t>::max());
}

TEST_F(EndScreens, ACoinWriteThatFailsIsNeitherShownNorCountedAsSettled) {
  killMe();
  m.stepFrames(2);
  EndMatchHUD& lose = screen("Lose");
  auto refusing = std::make_shared<test::RefusingPrefs>();
  // Swapped in after the death has been handled, so that the failing write is the settlement's.
  // With settled left false, the match does not count as paid.
  platform(w()).prefs = refusing;
  run([&] { lose.ShowSettlement(); });
  EXPECT_EQ(lose.allCoin, 0);
  EXPECT_EQ(lose.settleCoin->text(), "0");
  EXPECT_FALSE(EndMatchHUD::record(w()).settled);
}

TEST_F(EndScreens, TheFirstFinishSendsFirstFinishAndLaterOnesTheExitAdvertisement) {
  ASSERT_TRUE(pref::write(prefs(), pref::firstfinish, 0));
  killMe();
  m.stepFrames(2);
  run([&] { screen("Lose").QutGame(); });
  EXPECT_TRUE(analytics("first_finish"));
  EXPECT_TRUE(analytics("post_score"));
  EXPECT_TRUE(analytics("level_end_0"));
  EXPECT_FALSE(sent("107"));
  // The flag is written during this exit, which is what makes the next finish take the
  // advertisement branch.
  EXPECT_EQ(pref::read(prefs(), pref::firstfinish), 1);
  EXPECT_FALSE(PauseHolds::of(w()).paused());
  EXPECT_TRUE(UnityCallSDK::shared().resetGame);
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  ASSERT_NE(sdk, nullptr);
  // No exit advertisement was sent, so nothing covers the menu.
  EXPECT_FALSE(sdk->zhezhao);
}

TEST_F(EndScreens, FromTheSecondFinishOnTheExitAdvertisementCoversTheMenuUnlessItsCallFails) {
  ASSERT_TRUE(pref::write(prefs(), pref::firstfinish, 1));
  killMe();
  m.stepFrames(2);
  // Drops the calls made so far, so the checks below see what this exit sends.
  m.plugin().clearCalls();
  run([&] { screen("Lose").AgainGmae(); });
  EXPECT_TRUE(sent("107"));
  EXPECT_FALSE(analytics("first_finish"));
  EXPECT_TRUE(UnityCallSDK::shared().again);
  {
    WorldScope s(w());
    EXPECT_TRUE(UnityCallSDK::Instance()->zhezhao);
    // Lowered by hand so that the second exit starts uncovered; still being false at the end then
    // shows that a failed call does not raise the cover.
    UnityCallSDK::Instance()->zhezhao = false;
  }
  m.plugin().failCalls("U3dCallIOS");
  run([&] { screen("Lose").QutGame(); });
  WorldScope s(w());
  EXPECT_FALSE(UnityCallSDK::Instance()->zhezhao);
}

TEST_F(EndScreens, AWinDuringTheReviveOfferReplacesItWithTheWinScreen) {
  m.plugin().ready("55");
  killMe();
  m.stepFrames(2);
  ASSERT_TRUE(screen("Lose").reviveOffered());
  // With both others dead, the player waiting on the offer is the last one left and the match
  // counts as won.
  killOther(0);
  killOther(1);
  m.stepFrames(3);
  EXPECT_TRUE(hud().IsPanelOpened("Win"));
  EXPECT_FALSE(hud().IsPanelOpened("Lose"));
  EXPECT_TRUE(PauseHolds::of(w()).held("win"));
  // The pause passes from one screen to the other. A "lose" hold left behind would keep the game
  // paused after the win screen is closed.
  EXPECT_FALSE(PauseHolds::of(w()).held("lose"));
  EndMatchHUD& win = screen("Win");
  EXPECT_EQ(win.Rank->text(), "#1");
  run([&] { win.ShowSettlement(); });
  // No kills and rank 1: 50 / 1.
  EXPECT_EQ(win.allCoin, 50);
  run([&] { win.QutGame(); });
  EXPECT_FALSE(PauseHolds::of(w()).paused());
  EXPECT_EQ(w().time().timeScale, 1);
}

TEST_F(EndScreens, TheRankIsShownInTheClassicModeOnly) {
  // Set before the death, since the screen picks its labels from the mode when it opens. The
  // settlement then uses the alone panel in place of the ordinary one.
  Valkor::of(w()).gameManager->modelstate = ModelState::AloneOrd;
  killMe();
  m.stepFrames(2);
  EndMatchHUD& lose = screen("Lose");
  EXPECT_FALSE(lose.Rank->object().activeSelf());
  EXPECT_FALSE(lose.Rank2->object().activeSelf());
  run([&] { lose.ShowSettlement(); });
  EXPECT_TRUE(lose.settlePannelalone->activeSelf());
  EXPECT_FALSE(lose.settlePannel->activeSelf());
}

}  // namespace
}  // namespace valkor
