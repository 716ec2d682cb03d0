// The lucky wheel: thresholds and the draw, the spinning wheel's angles and lamps, steering into
// the drawn sector, prizes, the fifth spin, the free and advertisement buttons, and the data file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "game/core/valkor.h"
#include "game/frontend/whell_demo.h"
#include "game/frontend/whell_my_test.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "support/fake_plugin.h"
#include "support/refusing_prefs.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Entry i gets prize id i and the given chance, with factor 0 except for the last. For example
// {10, 20} with 7 gives {0, 10, 0} and {1, 20, 7}. The last factor can be chosen because
// InitMyWhell leaves it as it is; an empty list stays empty.
std::vector<WhellItemData> prizes(std::vector<int> chances, int lastFactor = 0) {
  std::vector<WhellItemData> v;
  for (size_t i = 0; i < chances.size(); ++i) v.push_back({static_cast<int>(i), chances[i], 0});
  if (!v.empty()) v.back().factor = lastFactor;
  return v;
}

// Each threshold is 100 less the chances so far: 100 - 10 = 90, 90 - 20 = 70, 70 - 30 = 40, and
// the last keeps its 7. Draw takes the first entry whose threshold is not above the roll, so 89
// misses 90 and lands on entry 1.
TEST(WhellDraw, ThresholdsFromChancesLastEntryKeepsItsValue) {
  test::TestWorld tw;
  auto* w = tw->createObject("Whell")->addComponent<MyTestWhell>();
  w->allDatas = prizes({10, 20, 30, 40}, 7);
  ASSERT_TRUE(w->InitMyWhell());
  std::vector<int> factors;
  for (auto& d : w->allDatas) factors.push_back(d.factor);
  EXPECT_EQ(factors, (std::vector<int>{90, 70, 40, 7}));
  struct Case {
    int r, id;
  } cases[] = {{99, 0}, {90, 0}, {89, 1}, {70, 1}, {69, 2}, {40, 2}, {39, 3}, {7, 3}, {6, 3}, {0, 3}};
  for (auto& c : cases) EXPECT_EQ(w->Draw(c.r)->奖品ID, c.id) << c.r << ": below every threshold, the last entry";

  w->allDatas = prizes({10, 20, 30, 40});
  ASSERT_TRUE(w->InitMyWhell());
  int wins[4] = {};
  // Runs through each roll from 0 to 99 once, so the win counts must equal the chances exactly,
  // with no randomness involved.
  for (int r = 0; r < 100; ++r) ++wins[w->Draw(r)->奖品ID];
  EXPECT_EQ(std::vector<int>(wins, wins + 4), (std::vector<int>{10, 20, 30, 40}));
}

TEST(WhellMotion, AnglesAndLamps) {
  struct Lamp {
    float z;
    int lamp;
  } lamps[] = {{0, 0}, {44.9f, 7}, {45, 7}, {46, 6}, {315, 1}, {314, 1}, {359.9f, 0}, {-10, 0}, {-50, 1}, {400, 0}};
  // Lamps count down as the angle grows, in steps of 45 degrees, and the edge at 45 still belongs
  // to lamp 7. A negative angle is taken a full turn up: -50 becomes 310, which is lamp 1.
  for (auto& l : lamps) EXPECT_EQ(WhellMgr::lampIndex(l.z), l.lamp) << l.z;
  struct End {
    float v, end;
  } ends[] = {{0, -720}, {30, -750}, {-30, -750}, {390, -750}, {359.5f, -1079.5f}};
  // The sign is dropped, whole turns are removed and two full turns are added, all in the negative
  // direction: 390 becomes 30, and -(720 + 30) = -750.
  for (auto& e : ends) EXPECT_FLOAT_EQ(WhellMgr::endAngleFor(e.v), e.end) << e.v;

  test::TestWorld tw;
  auto* m = tw->createObject("Whell")->addComponent<WhellMgr>();
  // Here a negative value is clamped to 0, whereas endAngleFor would use its size. 405 is reduced
  // to 45 as above, giving -765.
  m->OnStopValue(-5);
  EXPECT_FLOAT_EQ(m->EndAngle(), -720) << "0 or less stops at 0";
  m->OnStopValue(405);
  EXPECT_FLOAT_EQ(m->EndAngle(), -765);
  EXPECT_EQ(m->CurState(), WhellMgr::State::Prepared);
}

// Fixture with a fully wired wheel panel, a fake advertisement plugin and the shared tip. prefs is
// bound when the fixture is built, so a test that replaces the platform's store must read the new
// one itself.
struct Panel {
  test::TestWorld tw;
  std::shared_ptr<test::FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  Prefs& prefs = *platform(tw.world()).prefs;
  SceneObject* root = nullptr;
  MyTestWhell* w = nullptr;
  SceneObject* tip = tw->createObject("tip");

  // The default chances add up to 100 over eight sectors, six of 10 and two of 20. The tip starts
  // hidden, so a test that finds it active knows the panel showed it.
  explicit Panel(std::vector<WhellItemData> items = prizes({10, 10, 10, 10, 10, 10, 20, 20})) {
    tip->setActive(false);
    Valkor::of(tw.world()).tip = tip;
    // Held until the constructor ends, so the panel's fields are assigned within one batch. The
    // prize list has to be among them: an empty one is reported in the log as soon as the fixture
    // is built.
    auto batch = tw->batch();
    root = tw->createObject("LuckyWheel");
    w = root->addComponent<MyTestWhell>();
    w->allDatas = std::move(items);
    w->node = tw->createObject("node", root);
    for (int i = 0; i < 8; ++i) w->lights.push_back(tw->createObject("lamp" + std::to_string(i), root));
    auto button = [&](const char* name) { return tw->createObject(name, root)->addComponent<Button>(); };
    w->lettoryBtn = button("lettoryBtn");
    w->lettoryBtnAds = button("lettoryBtnAds");
    w->closedBtn = button("closedBtn");
    w->okBnt = button("okBnt");
    for (const char* p : {"panel_coin", "panel_character", "panel_extra", "panel_changecharacter"}) {
      SceneObject* o = tw->createObject(p, root);
      // Hidden at the start, so an active panel in a test means that the prize handling opened it.
      o->setActive(false);
      (std::string(p) == "panel_coin"             ? w->panel_coin
       : std::string(p) == "panel_character"      ? w->panel_character
       : std::string(p) == "panel_extra"          ? w->panel_extra
                                                  : w->panel_changecharacter) = o;
    }
    w->text_coin = tw->createObject("text_coin", root)->addComponent<Text>();
    w->text_character = tw->createObject("text_character", root)->addComponent<Text>();
    w->slider = tw->createObject("slider", root)->addComponent<Image>();
  }
  int coin() { return pref::read(prefs, pref::coin); }
  // Only entry `entry` can be drawn: every chance 0 but its own, and the last threshold 0.
  void force(int entry) {
    // With these chances the thresholds are 100 before the entry and 0 from the entry on. A roll
    // between 0 and 99 passes over the earlier ones and stops at the chosen entry. The last factor
    // is zeroed by hand because it is not computed from the chances.
    for (auto& d : w->allDatas) d.产生概率 = 0;
    w->allDatas[entry].产生概率 = 100;
    w->allDatas.back().factor = 0;
  }
  // Spins with the prize forced to `entry`, then steps until the wheel has reported.
  void spinTo(int entry) {
    force(entry);
    w->StartClick();
    finish();
  }
  void finish() {
    // Waits for both the idle state and the cleared callback, since the prize is reported through
    // OnFinish. The limit of 1800 frames keeps a wheel that never stops from hanging the run; the
    // caller's checks then fail instead. It returns at once if nothing is spinning.
    for (int i = 0; i < 60 * 30 && (w->CurState() != WhellMgr::State::None || w->OnFinish); ++i) tw.stepFrames(1);
  }
};

TEST(WhellPanel, TheWheelStopsInsideTheDrawnSectorUnderItsLamp) {
  for (int entry : {0, 3, 6, 7}) {
    Panel p;
    p.force(entry);
    p.w->StartClick();
    // The prize is settled as soon as StartClick returns; the motion that follows is only steered
    // towards it.
    ASSERT_TRUE(p.w->countCreateData);
    EXPECT_EQ(p.w->countCreateData->奖品ID, entry);
    int id = p.w->countCreateData->奖品ID;
    // Steering picks the stop angle after 3 s of real time.
    for (int i = 0; i < 60 * 4 && p.w->CurState() == WhellMgr::State::Start; ++i) p.tw.stepFrames(1);
    // Undoes the two extra turns and the sign to get the stop value back: -750 gives 30. For entry
    // 3 it must lie between 140 and 175, five degrees clear of both sector edges, so rounding
    // cannot light a neighbouring lamp.
    float stop = -(p.w->EndAngle() + 720);
    EXPECT_GE(stop, 45 * id + 5) << entry;
    EXPECT_LE(stop, 45 * (id + 1) - 5) << entry;
    p.finish();
    // Checks where the node really came to rest, not the planned angle. A stop value of 150 leaves
    // z at 210, which is lamp 3.
    EXPECT_EQ(WhellMgr::lampIndex(p.w->node->transform.localRotation.eulerAngles().z), id);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(p.w->lights[l]->activeSelf(), l == id) << l;
    EXPECT_TRUE(p.tw.logged("结束"));
    EXPECT_TRUE(p.w->lettoryBtn->interactable);
  }
}

// Entries 6 and 7 give characters 12 and 14. When the character is already owned the same entry
// pays 500 coins and opens the coin panel instead, with the ownership flag left alone.
TEST(WhellPanel, PrizesPayCoinsOrCharactersAndADuplicatePays500) {
  struct Case {
    int entry;
    bool owned;
    int coins;
    const char* character;
    int key;
  } cases[] = {{0, false, 5, nullptr, 0},      {2, false, 50, nullptr, 0},    {5, false, 1000, nullptr, 0},
               {6, false, 0, "Offender", 12}, {7, false, 0, "Doctor", 14},   {6, true, 500, nullptr, 12},
               {7, true, 500, nullptr, 14}};
  for (auto& c : cases) {
    Panel p;
    if (c.owned) {
      ASSERT_TRUE(pref::write(p.prefs, pref::GetCharacterN, c.key, 1));
    }
    p.spinTo(c.entry);
    EXPECT_EQ(p.coin(), c.coins) << c.entry;
    if (c.character) {
      EXPECT_TRUE(p.w->panel_character->activeSelf());
      EXPECT_EQ(p.w->text_character->text(), c.character);
      EXPECT_EQ(pref::read(p.prefs, pref::GetCharacterN, c.key), 1);
    } else {
      EXPECT_TRUE(p.w->panel_coin->activeSelf()) << c.entry;
      EXPECT_EQ(p.w->text_coin->text(), std::to_string(c.coins));
    }
    // Confirming locks the button, and offers the change of character only if this spin granted a
    // new one. hadcharacter is cleared, so the next confirmation does not repeat the offer.
    p.w->SureClick();
    EXPECT_FALSE(p.w->okBnt->interactable);
    EXPECT_EQ(p.w->panel_changecharacter->activeSelf(), c.character != nullptr) << c.entry;
    EXPECT_FALSE(p.w->hadcharacter);
  }
}

TEST(WhellPanel, CoinsSaturate) {
  Panel p;
  ASSERT_TRUE(pref::write(p.prefs, pref::coin, std::numeric_limits<int32_t>::max() - 1));
  // Entry 5 pays 1000, far more than the single coin of room left below the limit.
  p.spinTo(5);
  EXPECT_EQ(p.coin(), std::numeric_limits<int32_t>::max());
}

TEST(WhellPanel, TheFifthSpinGrantsCharacter17WhenItFinishes) {
  Panel p;
  for (int spin = 1; spin <= 4; ++spin) {
    // Only two spins are free, so the count is put back to 0 before each of the first four.
    // luckdraw is left to run on and reaches 5 with the next spin, which is still free because the
    // count is then 1.
    ASSERT_TRUE(pref::write(p.prefs, pref::LettoryCount, 0));
    p.spinTo(7);
    p.w->SureClick();
    EXPECT_EQ(pref::read(p.prefs, pref::GetCharacterN, 17), 0) << spin;
  }
  p.spinTo(7);
  EXPECT_EQ(pref::read(p.prefs, pref::luckdraw), 5);
  EXPECT_EQ(pref::read(p.prefs, pref::GetCharacterN, 17), 1) << "granted before any confirmation";
  p.w->SureClick();
  EXPECT_TRUE(p.w->panel_extra->activeSelf());
  // The drawn prize is a copy of its table entry: confirming the fifth spin turns its id into 0
  // while entry 7 of the table keeps its own.
  EXPECT_EQ(p.w->countCreateData->奖品ID, 0);
  EXPECT_EQ(p.w->allDatas[7].奖品ID, 7) << "the configured table never changes";
  EXPECT_FLOAT_EQ(p.w->slider->fillAmount(), 1);
  std::vector<std::string> events;
  // Joins the first two arguments, so the expected "luckdraw_fifth:" also requires the second one
  // to be empty.
  for (auto& c : p.fake->callsTo("getGameProgress")) events.push_back(c.args.at(0) + ":" + c.args.at(1));
  EXPECT_EQ(events.back(), "luckdraw_fifth:");
}

TEST(WhellPanel, TwoFreeSpinsThenAdvertisementSpins) {
  Panel p;
  struct Case {
    int count;
    bool free, ads;
  } cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {5, false, true}, {-7, true, false}};
  // The free button shows for counts below 2 and the advertisement button from 2 on; a negative
  // count falls on the free side.
  for (auto& c : cases) {
    ASSERT_TRUE(pref::write(p.prefs, pref::LettoryCount, c.count));
    p.w->RefreshButtons();
    EXPECT_EQ(p.w->lettoryBtn->object().activeSelf(), c.free) << c.count;
    EXPECT_EQ(p.w->lettoryBtnAds->object().activeSelf(), c.ads) << c.count;
  }
  {
    // A corrupt negative count gives the two free spins of a fresh one, not more.
    Panel q;
    ASSERT_TRUE(pref::write(q.prefs, pref::LettoryCount, -7));
    q.w->StartClick();
    EXPECT_EQ(pref::read(q.prefs, pref::LettoryCount), 1);
  }
  ASSERT_TRUE(pref::write(p.prefs, pref::LettoryCount, 2));
  // An advertisement that is not ready costs nothing: the count stays 2. Once it is ready the
  // click itself raises the count to 3, before the reward arrives, and the reward then starts the
  // wheel and locks the button.
  p.w->StartClickAds();
  EXPECT_TRUE(p.tip->activeSelf()) << "not ready: the shared tip";
  EXPECT_EQ(pref::read(p.prefs, pref::LettoryCount), 2);
  p.fake->ready("66");
  p.w->StartClickAds();
  EXPECT_EQ(pref::read(p.prefs, pref::LettoryCount), 3);
  EXPECT_EQ(p.w->CurState(), WhellMgr::State::None) << "the spin waits for the reward";
  p.fake->sdkCall("66");
  p.tw.stepFrames(1);
  EXPECT_EQ(p.w->CurState(), WhellMgr::State::Start);
  EXPECT_FALSE(p.w->lettoryBtnAds->interactable);
}

TEST(WhellPanel, AnEmptyWheelDoesNotSpinAndKeepsItsButtons) {
  Panel p(std::vector<WhellItemData>{});
  EXPECT_TRUE(p.tw.logged("没有配置奖品"));
  p.w->StartClick();
  // Long enough for a spin to have got going, had one been started. Neither the free spin count
  // nor the luckdraw counter is used up.
  p.tw.stepSeconds(6);
  EXPECT_EQ(p.w->CurState(), WhellMgr::State::None);
  EXPECT_TRUE(p.w->lettoryBtn->interactable);
  EXPECT_EQ(pref::read(p.prefs, pref::LettoryCount), 0);
  EXPECT_EQ(pref::read(p.prefs, pref::luckdraw), 0);
}

TEST(WhellPanel, SpinningNeverResumesUnderAnotherPause) {
  Panel p;
  // The hold has to be in place before the click: starting a spin must not set the time scale back
  // to 1 while somebody else keeps the game paused.
  pauseHold(p.tw.world(), "menu");
  p.w->StartClick();
  EXPECT_EQ(p.tw->time().timeScale, 0);
  pauseRelease(p.tw.world(), "menu");
  // An unusual value, neither paused nor normal, so the 1 found below can only have been set by
  // the second StartClick.
  p.tw->time().timeScale = 0.5;
  p.w->StartClick();
  EXPECT_EQ(p.tw->time().timeScale, 1);
}

TEST(WhellPanel, OpeningShowsCloseAfterASecondAndOffers125Once) {
  Panel p;
  p.fake->ready("125");
  // Building the fixture already opened the panel once, before 125 was ready. Switching the root
  // off and on opens it again with the advertisement available.
  p.root->setActive(false);
  p.root->setActive(true);
  EXPECT_FALSE(p.w->closedBtn->object().activeSelf());
  p.tw.stepSeconds(1.05);
  EXPECT_TRUE(p.w->closedBtn->object().activeSelf());
  // Three further seconds leave time for a repeated offer, which the count of exactly one would
  // expose.
  p.tw.stepSeconds(3);
  auto sent = p.fake->sentIds();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "125"), 1);
}

// Uses the plain WhellMgr with no prize table: the two buttons start the wheel and give it a place
// to stop.
TEST(WhellDemo, LogsWhenTheWheelHasFinished) {
  test::TestWorld tw;
  SceneObject* root = tw->createObject("Demo");
  auto* m = root->addComponent<WhellMgr>();
  auto* demo = root->addComponent<WhellDemo>();
  demo->whell = m;
  demo->startBtn = tw->createObject("start", root)->addComponent<Button>();
  demo->randomBtn = tw->createObject("random", root)->addComponent<Button>();
  // Gives the demo a frame to get ready before its button handlers are called directly.
  tw.stepFrames(1);
  demo->startBtn->onClick.call();
  demo->randomBtn->onClick.call();
  tw.stepSeconds(15);
  EXPECT_TRUE(tw.logged("转盘结束"));
  EXPECT_EQ(m->CurState(), WhellMgr::State::None);
}

TEST(WhellSettingsFile, ReadsPrizesAndMotionAndRejectsBadOnes) {
  test::TempDir dir;
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before it is loaded. Each call overwrites the previous contents.
  auto write = [&](const std::string& text) { std::ofstream(dir.path() / "wheel.json") << text; };
  write(R"({"allDatas":[{"奖品ID":3,"产生概率":60},{"奖品ID":7,"产生概率":40}],"velocity":1200})");
  std::string error;
  auto s = loadWhellSettings(dir.path().string(), &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->allDatas.size(), 2u);
  EXPECT_EQ(s->velocity, 1200);
  // _minTime is missing from the text, so it keeps its default of 3, while velocity takes the
  // value given.
  EXPECT_FLOAT_EQ(s->_minTime, 3);
  // Ids run from 0 to 7, one for each sector, so 8 is the first one refused. The error has to name
  // the field.
  write(R"({"allDatas":[{"奖品ID":8,"产生概率":60}]})");
  EXPECT_FALSE(loadWhellSettings(dir.path().string(), &error));
  EXPECT_NE(error.find("奖品ID"), std::string::npos) << error;
  write(R"({"allDatas":[],"velocity":0})");
  EXPECT_FALSE(loadWhellSettings(dir.path().string(), &error));
}

// Position and id must agree, because the wheel stops in the sector numbered by the prize id. The
// sum of 100 matters since thresholds are counted down from 100 and the last entry takes what the
// others leave.
TEST(WhellSettingsFile, TheShippedWheelHasEightSectorsInOrder) {
  std::string error;
  auto s = loadWhellSettings(VALKOR_DATA_DIR, &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->allDatas.size(), 8u);
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s->allDatas[i].奖品ID, i);
    sum += s->allDatas[i].产生概率;
  }
  EXPECT_EQ(sum, 100);
}

// The fifth spin's character and the spin's prize are one write: a failure stores neither and
// shows no prize.
TEST(WhellPanel, APrizeThatCannotBeStoredStoresNothing) {
  // Entry 2 is a coin prize and entry 6 gives character 12, so both kinds are tried together with
  // the refused character 17.
  for (int entry : {2, 6}) {
    SCOPED_TRACE(entry);
    Panel p;
    auto store = std::make_shared<test::KeyRefusingPrefs>("GetCharacter17");
    // Seeds four earlier spins directly into the values, which makes the spin below the fifth and
    // has it grant character 17.
    ASSERT_TRUE(pref::write(store->values(), pref::luckdraw, 4));
    platform(p.tw.world()).prefs = store;
    p.spinTo(entry);
    // The spin itself still counts: luckdraw is stored apart from the prize, so the refused write
    // does not take it back.
    EXPECT_EQ(pref::read(store->values(), pref::luckdraw), 5);
    EXPECT_EQ(store->writesRefused(), 1);
    EXPECT_EQ(pref::read(store->values(), pref::coin), 0);
    EXPECT_EQ(pref::read(store->values(), pref::GetCharacterN, 17), 0);
    EXPECT_EQ(pref::read(store->values(), pref::GetCharacterN, 12), 0);
    EXPECT_FALSE(p.w->panel_coin->activeSelf());
    EXPECT_FALSE(p.w->panel_character->activeSelf());
  }
}

}  // namespace
}  // namespace valkor
