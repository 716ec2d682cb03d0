/*
 * Runs a hosted match without a device and checks what the HUD, its pausing panels, the
 * advertisement rewards, the map and the compass show after a known number of frames. The Hud
 * fixture gives a match with a HUD and player; MapView wires a map by hand so its scale is known.
 * An offer is driven in a fixed order: the placement is made ready, the HUD method starts the
 * show, and the plug-in's message then pays. Pauses are separate named holds, so the time scale
 * returns to 1 only when the last one is released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "game/character/human_character.h"
#include "game/core/game_manager.h"
#include "game/core/rich_text.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/frontend/cions.h"
#include "game/hud/minimap.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/dialog_m.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/services.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

// A hosted match whose player has come in, with the HUD of the minimal content.
struct Hud : test::HostedMatch {
  Hud() : test::HostedMatch({}, content::minimal()) {
    stepFrames(5);
    addCharacter({5, 0, 5});  // a bot: the battle does not end with the player alone
  }
  PlayerHUDCanvas& hud() { return *Valkor::of(world()).Hud; }
  // Null while there is no player manager or no playing character, so callers that need the player
  // assert it first.
  CharacterSystem* player() {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    return pm ? pm->PlayingCharacter.get() : nullptr;
  }
  double scale() { return world().time().timeScale; }
  int coins() { return platform(world()).prefs->getInt("coin"); }
  // A placement that answers ready, a show, and the plug-in's reward message for it.
  void watch(const char* id) {
    // Only makes the placement ready; the show itself starts when the test calls the HUD's offer
    // method.
    plugin().ready(id);
  }
  // Send this after the show has been started. The frame runs before the test reads what the
  // reward changed.
  void reward(const char* id) {
    plugin().sdkCall(id);
    stepFrames(1);
  }
};

TEST(PlayerHud, TheBroadcastLineEndsExactlyAtItsTimePlusDuration) {
  Hud m;
  m.startBattle();
  m.stepGameSeconds(0.2);  // the battle's first zone warning is out; the next comes 10 s later
  WorldScope s(m.world());
  PlayerHUDCanvas& hud = m.hud();
  hud.BroadcastingText("x", 0.5f);
  // Kept apart from the HUD's fields, because the next broadcast overwrites those while this
  // line's own end is still needed for counting.
  float end = hud.broadcastingTime + 0.5f;
  int shown = 0, empty = 0;
  for (int i = 0; i < 60; ++i) {
    m.stepFrames(1);
    // Whoever wrote the line last, it shows exactly while the game time is below its end.
    bool before = m.world().time().time < hud.broadcastingTime + hud.broadcastDuration;
    EXPECT_EQ(hud.BroadcastText->text(), before ? hud.broadcastText : "") << m.world().time().time;
    // Frames count only while the test's own line is the last one written. Both sides of the end
    // must be seen, so the loop has to run well past the half second.
    if (hud.broadcastText == "x") (m.world().time().time < end ? shown : empty) += 1;
  }
  EXPECT_GT(shown, 25);
  EXPECT_GT(empty, 0);
}

TEST(PlayerHud, TheSupplyOfferPausesWithItsMessageByPhaseCount) {
  Hud m;
  WorldScope s(m.world());
  for (auto [count, message] : {std::pair{2, " 战况激烈！选择你需要的装备吧！"}, {3, "情况紧急！特意给你送来补给！"}}) {
    // The phase count alone picks the message: 2 gives the first text, whose leading space belongs
    // to it, and 3 gives the second.
    m.hud().count = count;
    m.hud().ShowPackage();
    EXPECT_EQ(m.hud().infoText->text(), message) << count;
    EXPECT_TRUE(m.hud().IsPanelOpened("InGameMenu"));
    EXPECT_TRUE(m.hud().showgift);
    EXPECT_EQ(m.scale(), 0);
    m.hud().HideADWeapon();
    EXPECT_FALSE(m.hud().IsPanelOpened("InGameMenu"));
    EXPECT_EQ(m.scale(), 1);
  }
  EXPECT_EQ(CallAdsMgr::Instance()->stackAdsId.back().id, "121");
}

TEST(PlayerHud, ClosingOnePausingScreenLeavesTheOtherHolding) {
  Hud m;
  WorldScope s(m.world());
  m.hud().ShowADWeapon();
  // A second hold under its own key, beside the one of the supply panel. Closing that panel
  // releases one hold and the scale stays 0 until the ammunition panel lets go too.
  pauseHold(m.world(), "bullet");
  m.hud().bulletPanel->setActive(true);
  m.hud().HideADWeapon();
  EXPECT_EQ(m.scale(), 0) << "the ammunition offer is still up";
  m.hud().ClosedBulletPanel();
  EXPECT_EQ(m.scale(), 1);
  EXPECT_FALSE(m.hud().bulletPanel->activeSelf());
}

TEST(PlayerHud, TheCoinOfferPaysExactlyOneHundredEvenAfterTheHudIsGone) {
  Hud m;
  WorldScope s(m.world());
  // Starts switched off, so that finding it active after the first call proves that the offer
  // which was not ready raised it.
  SceneObject* tip = m.world().createObject("tip");
  tip->setActive(false);
  Valkor::of(m.world()).tip = tip;
  m.hud().ADCoin();
  EXPECT_TRUE(tip->activeSelf()) << "not ready: the shared notice";
  auto* label = m.world().createObject("coins")->addComponent<Cions>();
  label->text = label->object().addComponent<Text>();
  // A known balance to count from: 40 + 100 is 140 after the first reward, and 240 after the
  // second.
  ASSERT_TRUE(platform(m.world()).prefs->setInt("coin", 40));
  m.watch("58");
  m.hud().ADCoin();
  EXPECT_EQ(audio(m.world()).masterVolume, 0) << "the show mutes the game";
  m.reward("58");
  EXPECT_EQ(m.coins(), 140);
  EXPECT_EQ(label->text->text(), "140");
  // This show starts while the HUD still exists and is rewarded after the HUD is destroyed, so the
  // payment cannot depend on the object that asked for it.
  m.hud().ADCoin();
  m.world().destroy(&m.hud().object());
  m.stepFrames(1);
  ASSERT_FALSE(Valkor::of(m.world()).Hud);
  m.reward("58");
  EXPECT_EQ(m.coins(), 240) << "the coins are still credited";
}

TEST(PlayerHud, TheHealthOfferHoldsThePauseUntilItsRewardOrItsFailure) {
  Hud m;
  WorldScope s(m.world());
  m.startBattle();
  CharacterSystem* p = m.player();
  ASSERT_NE(p, nullptr);
  // Below the maximum, so the refill by the reward is visible.
  p->HP = 20;
  m.watch("67");
  m.hud().GetADHealth();
  EXPECT_TRUE(PauseHolds::of(m.world()).held("health"));
  m.reward("67");
  EXPECT_EQ(p->HP.get(), p->HPmax);
  EXPECT_FALSE(PauseHolds::of(m.world()).held("health"));
  EXPECT_EQ(m.scale(), 1);
  DialogM* dialog = DialogM::_Instance(m.world());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text->text(), "I have a full blood flow");
  EXPECT_TRUE(dialog->panel->activeSelf());

  // With the bridge's isvivo set the game stays paused under the menu it opens.
  UnityCallSDK::Instance()->isvivo = true;
  m.hud().GetADHealth();
  m.reward("67");
  EXPECT_TRUE(m.hud().IsPanelOpened("InGameMenu"));
  // The exact list matters: the health hold must be gone and the menu's hold must have taken its
  // place, otherwise closing the menu would not resume the game.
  EXPECT_EQ(PauseHolds::of(m.world()).keys(), (std::vector<std::string>{"menu"}));
  m.hud().ClosePanelByName("InGameMenu");
  EXPECT_EQ(m.scale(), 1) << "closing the menu resumes";
  // The bridge is reached without naming a world, so the flag is put back before the next part
  // relies on the ordinary course.
  UnityCallSDK::Instance()->isvivo = false;

  // A show that fails after readiness: sound back, pause gone, and no reward waits.
  m.plugin().failCalls("U3dCallIOS");
  m.hud().GetADHealth();
  EXPECT_EQ(audio(m.world()).masterVolume, 1);
  EXPECT_FALSE(PauseHolds::of(m.world()).paused());
  // A reward message that arrives after the failed show must find nothing waiting, so the 5 has to
  // survive it.
  p->HP = 5;
  m.reward("67");
  EXPECT_EQ(p->HP.get(), 5);
}

TEST(PlayerHud, AnAdvertisementClosingDoesNotEndTheScreensPause) {
  Hud m;
  WorldScope s(m.world());
  m.hud().ShowADWeapon();
  // The message arrives while the supply panel holds the pause. It may end only what belongs to
  // the advertisement, so the scale stays 0 until the panel closes.
  m.plugin().sdkCall("106");
  m.stepFrames(1);
  EXPECT_EQ(m.scale(), 0) << "the supply panel is still open";
  m.hud().HideADWeapon();
  EXPECT_EQ(m.scale(), 1);
}

TEST(PlayerHud, TheSecondInventoryClosesWhenAskedAgainAndTheFrameRateLineRunsWithoutAPlayer) {
  Hud m;
  WorldScope s(m.world());
  int filled = 0;
  // Stands in for filling the trade list and counts the fills, which tells a refill from a close
  // on the second call.
  m.hud().SecondItemLoader = [&](CharacterInventory&, const std::string& type) { filled += type == "box"; };
  alignas(std::max_align_t) unsigned char storage[64] = {};
  auto& inventory = *reinterpret_cast<CharacterInventory*>(storage);  // never read by the seam above
  m.hud().OpenSecondInventory(inventory, "box");
  EXPECT_TRUE(m.hud().IsPanelOpened("InventoryTrade"));
  m.hud().OpenSecondInventory(inventory, "box");
  EXPECT_FALSE(m.hud().IsPanelOpened("InventoryTrade"));
  EXPECT_EQ(filled, 1) << "the second call closes instead of refilling";

  Valkor::of(m.world()).playerManager->PlayingCharacter = nullptr;
  m.hud().fps = 0;
  m.stepSeconds(1.1);
  EXPECT_NE(m.hud().textFPS->text(), "0.00");
}

// ---- the map ----

struct MapView : test::HostedMatch {
  Minimap* map = nullptr;
  SceneObject* player = nullptr;
  // A picture of 500 units for a world of 1000 gives half a map unit per world unit, the factor
  // behind the numbers in the tests below. The player is a plain object, so its place and heading
  // are exactly what a test sets.
  MapView() {
    stepFrames(5);
    WorldScope s(world());
    SceneObject* o = world().createObject("map");
    map = o->addComponent<Minimap>();
    SceneObject* picture = world().createObject("picture", o);
    picture->addComponent<RectTransform>()->sizeDelta = {500, 500};
    map->MiniMap = picture->addComponent<Image>();
    for (Ref<RectTransform>* r : {&map->SafeArea, &map->DeadArea})
      *r = world().createObject("circle", picture)->addComponent<RectTransform>();
    map->PlayerIndicator = world().createObject("marker", o)->addComponent<RectTransform>();
    map->TimeText = world().createObject("time", o)->addComponent<Text>();
    map->WorldRealSize = {1000, 1000};
    player = world().createObject("someone");
    map->Player = player;
  }
  vec2 mapAt() { return map->MiniMap->rect()->anchoredPosition; }
  vec2 markerAt() { return map->PlayerIndicator->anchoredPosition; }
};

TEST(Minimap, ThePlayerIsDrawnToScaleAndAFixedPlayerMovesTheMapInstead) {
  MapView v;
  v.player->transform.setPosition({200, 0, -100});
  v.player->transform.setEulerAngles({0, 30, 0});
  v.stepFrames(1);
  // World x and z become map x and y at the factor 0.5: 200 gives 100 and -100 gives -50.
  EXPECT_NEAR(v.markerAt().x, 100, 1e-3);
  EXPECT_NEAR(v.markerAt().y, -50, 1e-3);
  EXPECT_NEAR(v.map->PlayerIndicator->transform().localRotation.eulerAngles().z, 330, 1e-2) << "minus the heading";
  v.map->FixedPlayer = true;
  v.stepFrames(1);
  // The same offsets with the opposite sign: the picture slides under a marker that stays at the
  // centre.
  EXPECT_NEAR(v.mapAt().x, -100, 1e-3);
  EXPECT_NEAR(v.mapAt().y, 50, 1e-3);
  EXPECT_EQ(v.markerAt().x, 0);
  EXPECT_EQ(v.markerAt().y, 0);
  v.map->WorldRealSize = {0, 0};  // unknown size: nothing moves, nothing is divided
  v.player->transform.setPosition({400, 0, 0});
  v.stepFrames(1);
  // With the old size, x = 400 would have moved the map to -200; keeping -100 shows that the step
  // was skipped.
  EXPECT_NEAR(v.mapAt().x, -100, 1e-3);
}

TEST(Minimap, ZoneCirclesFollowTheZoneAndTheTimerCountsDown) {
  MapView v;
  v.startBattle();
  v.stepGameSeconds(2);
  BattleRoyaleGamePlay* br = v.controller();
  ASSERT_TRUE(br->safeArea);
  vec3 zone = br->safeArea->transform.localScale;
  EXPECT_NEAR(v.map->SafeArea->sizeDelta.x, 500.f / 1000 * zone.x, 1e-3);
  EXPECT_EQ(v.map->SafeArea->object().activeSelf(), br->safeArea->activeInHierarchy());
  EXPECT_EQ(v.map->TimeText->text(), Minimap::timerText(br->GetTimeToNextArea()));
  WorldScope s(v.world());
  br->safeArea->transform.localScale = {300, 1, 300};
  br->safeArea->transform.setPosition({200, 0, -100});
  // The map runs after the controller's own zone step in a frame only when created after it;
  // here it runs first, so the next frame reads what was set here.
  v.map->onFrame();
  // A zone 300 across is drawn 300 * 0.5 = 150 wide, and its centre at x = 200 lands on 100.
  EXPECT_NEAR(v.map->SafeArea->sizeDelta.x, 150, 1e-3);
  EXPECT_NEAR(v.map->SafeArea->anchoredPosition.x, 100, 1e-3);
}

TEST(Minimap, WithoutABattleRoyaleControllerBothCirclesHideAndTheTimerIsLeft) {
  MapView v;
  WorldScope s(v.world());
  v.map->TimeText->setText("untouched");
  // Switched on first, so that the hiding can be observed.
  for (auto* c : {v.map->SafeArea.get(), v.map->DeadArea.get()}) c->object().setActive(true);
  // A gameplay manager of the general type: present, but with no zones to draw.
  auto* other = v.world().createObject("other")->addComponent<NetworkGameplayManager>();
  Valkor::of(v.world()).NetworkGameplay = other;
  v.map->onFrame();
  EXPECT_FALSE(v.map->SafeArea->object().activeSelf());
  EXPECT_FALSE(v.map->DeadArea->object().activeSelf());
  EXPECT_EQ(v.map->TimeText->text(), "untouched");
}

TEST(Minimap, TimerZoomAndOpeningTheMap) {
  struct Row {
    float seconds;
    const char* text;
  };
  // Seconds are rounded to the nearest whole before they are split: 59.6 becomes 60 and reads 1:0,
  // while 59.4 stays 0:59. Seconds are not padded, so 65 reads 1:5. Negative and NaN input both
  // read 0:0.
  for (Row r : {Row{65.4f, "1:5"}, {59.6f, "1:0"}, {59.4f, "0:59"}, {0, "0:0"}, {-3, "0:0"}, {600, "10:0"},
                {std::nanf(""), "0:0"}})
    EXPECT_EQ(Minimap::timerText(r.seconds), r.text) << r.seconds;

  MapView v;
  WorldScope s(v.world());
  v.map->MiniMap->rect()->anchoredPosition = {30, 40};
  v.map->MapScale = 1.2f;
  // 1.2 - 0.5 would be 0.7; the scale stops at 1, and the picture returns to the centre from {30,
  // 40}.
  v.map->Zoom(-0.5f);
  EXPECT_EQ(v.map->MapScale, 1);
  EXPECT_EQ(v.mapAt().x, 0);
  EXPECT_EQ(v.mapAt().y, 0);
  v.map->Zoom(0.5f);
  EXPECT_FLOAT_EQ(v.map->MiniMap->transform().localScale.x, 1.5f);

  CallAdsMgr* ads = CallAdsMgr::Instance();
  ads->stackAdsId.clear();
  std::vector<std::string> queued;
  // Every third call queues the placement, so six calls cover the cycle twice. The queue is
  // cleared after each call, so an old entry cannot be taken for a new one.
  for (int i = 1; i <= 6; ++i) {
    v.map->OpenMap();
    queued.push_back(!ads->stackAdsId.empty() && ads->stackAdsId.back().id == "108" ? "108" : "-");
    ads->stackAdsId.clear();
  }
  EXPECT_EQ(queued, (std::vector<std::string>{"-", "-", "108", "-", "-", "108"}));
  EXPECT_FALSE(Valkor::of(v.world()).Hud->IsPanelOpened("Map")) << "six toggles leave it closed";
  auto events = v.plugin().callsTo("getGameProgress");
  int counted = 0;
  for (auto& c : events) counted += c.args[0] == "Envert_ClickMap_Count";
  EXPECT_EQ(counted, 6);
}

TEST(Compass, TheStripSlidesWithTheHeading) {
  Hud m;
  WorldScope s(m.world());
  auto* compass = m.world().createObject("compass")->addComponent<Compass>();
  compass->CompassImage = m.world().createObject("strip")->addComponent<RectTransform>();
  compass->CompassImage->sizeDelta = {720, 20};
  compass->CompassImage->anchoredPosition.y = 7;
  m.player()->object().transform.setEulerAngles({0, 90, 0});
  compass->onFrame();
  // A strip of 720 units covers 360 degrees, two units a degree, so a heading of 90 moves it by
  // 180. The height of 7 must stay.
  EXPECT_NEAR(compass->CompassImage->anchoredPosition.x, 180, 1e-3);
  EXPECT_EQ(compass->CompassImage->anchoredPosition.y, 7);
}

}  // namespace
}  // namespace valkor
