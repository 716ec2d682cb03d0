/*
 * Checks the menu's home screen from the stored profile to the labels it shows and the match
 * settings it passes on. Each test fills a profile, lets start() build a session with a fixed
 * clock and enter the menu, then compares labels, stored values and the game manager. Profile
 * values and plug-in answers that shape the first screen have to be set before start(). Calling
 * enter() again reloads the menu within the same session, which separates what happens once per
 * run from what happens on each visit.
 */
#include "game/frontend/home_menu_manager.h"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/tween.h"
#include "game/content/content.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/frontend/character_creator_canvas.h"
#include "game/frontend/character_manager.h"
#include "game/frontend/sign_reward.h"
#include "game/netgame/main_menu_manager.h"
#include "game/session/session.h"
#include "game/ui/panels_manager.h"
#include "platform/pref_keys.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "support/fake_plugin.h"
#include "support/refusing_prefs.h"

namespace valkor {
namespace {

using namespace std::chrono;

// Noon UTC falls on the same calendar day in time zones from UTC-12 to just short of UTC+12, so
// the date is the one given whether it is read as UTC or as such a local time.
system_clock::time_point noon(int y, unsigned m, unsigned d) {
  return system_clock::time_point(sys_days(std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d})) +
         hours(12);
}

// The menu scene of a run, entered on a fixed date with a profile set up beforehand.
struct Menu {
  std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
  std::shared_ptr<test::FakePlugin> fake = std::make_shared<test::FakePlugin>();
  std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(noon(2026, 3, 1));
  std::unique_ptr<Session> session;
  // set() and get() go on using prefs when this is given, so a test with its own store has to
  // reach its values through that store.
  std::shared_ptr<Prefs> store;  // instead of prefs, when set

  void set(pref::IntKey k, int v) { ASSERT_TRUE(pref::write(*prefs, k, v)); }
  int get(pref::IntKey k) { return pref::read(*prefs, k); }
  World& world() { return session->world(); }
  void step(int frames = 1) {
    WorldScope s(world());
    world().stepFrames(frames);
  }
  void start() {
    SessionOptions o;
    o.prefs = store ? store : prefs;
    o.plugin = fake;
    o.headlessPlayer = false;
    session = std::make_unique<Session>(content::minimal(), o);
    // Replaced before enter(), because the login date is stored and the sign-in judged while the
    // menu comes up.
    platform(world()).wallClock = clock;
    enter();
  }
  void enter() {
    session->enterMenu();
    step(3);
  }
  HomeMenuManager& home() {
    // Looked up on each call, since entering the menu again brings up another home screen and an
    // older reference should be dropped.
    auto* h = world().findObjectOfType<HomeMenuManager>();
    EXPECT_NE(h, nullptr);
    return *h;
  }
  GameManager& gm() { return *Valkor::of(world()).gameManager; }
  static std::string text(const Ref<Text>& t) { return t ? t->text() : "?"; }
  static bool shown(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }
};

TEST(HomeMenu, AFreshProfileShowsBeckyNoCoinsClassicEasyAnd40AndWritesTheChoiceBack) {
  Menu m;
  m.start();
  HomeMenuManager& h = m.home();
  EXPECT_EQ(Menu::text(h.nameText), "Becky");
  EXPECT_EQ(Menu::text(h.coinText), "0");
  EXPECT_EQ(Menu::text(h.modelName), "Classic mode");
  EXPECT_EQ(Menu::text(h.modeldifficult), "Mode：Easy");
  EXPECT_EQ(Menu::text(h.modelNumber), "40");
  EXPECT_EQ(h.modelstate, ModelStateHome::Ordinary);
  // Easy is number 0, which a read of an absent key could give as well, so hasKey() is what proves
  // the write.
  EXPECT_TRUE(m.prefs->hasKey("StartScene"));
  EXPECT_EQ(m.get(pref::StartScene), 0);
  // Stored sizes count the bots only: 40 players are 39 bots and the player.
  EXPECT_EQ(m.get(pref::StartNumber), 39);
  EXPECT_EQ(m.gm().BotMax, 39);
  EXPECT_EQ(m.gm().BotNumber, 39);
  EXPECT_EQ(m.gm().modelstate, ModelState::OrdinaryEas);
  EXPECT_TRUE(h.aloneLock->activeSelf()) << "the second mode is locked";
  EXPECT_FALSE(Menu::shown(h.unlockTip1));
  EXPECT_EQ(pref::read(*m.prefs, pref::lastLogin), "20260301");
  // Nothing collected yet: the sign-in pops up, once per run.
  EXPECT_TRUE(Menu::shown(h.signPanel));
  h.signPanel->getComponent<PanelInstance>()->OpenPanel(false);
  m.enter();
  EXPECT_FALSE(Menu::shown(m.home().signPanel)) << "a second home screen of the run";
}

TEST(HomeMenu, StoredChoicesAreRestoredAndValuesOutOfRangeReadAsTheDefaults) {
  struct Case {
    const char* name;
    // Scene numbers 0 to 2 are classic easy, ordinary and difficult; 3 to 5 are the same three for
    // the second mode. startNumber counts bots, and unlock is 2 once the second mode is unlocked.
    int startScene, startNumber, unlock;
    ModelStateHome page;
    int storedScene;  // after the start
    const char* modeName;
    const char* difficulty;
    const char* players;
    int bots;
    bool lockedTip;
  };
  // A locked second mode falls back to the same difficulty in classic: 4 becomes 4 - 3 = 1, and
  // the lock tip is shown. Sizes other than 19, 39 and 59 become 39, as 20 and -5 do here, and
  // scene 9 becomes 0.
  const Case cases[] = {
      {"Rozi Riverez ordinary while locked", 4, 39, 0, ModelStateHome::Ordinary, 1, "Classic mode", "Mode：Ordinary", "40",
       39, true},
      {"Rozi Riverez difficult unlocked", 5, 59, 2, ModelStateHome::Alone, 5, "Rozi Riverez mode", "Mode：Difficulty",
       "60", 59, false},
      {"classic difficult, 20 players", 2, 19, 0, ModelStateHome::Ordinary, 2, "Classic mode", "Mode：Difficulty", "20",
       19, false},
      {"a size that is none of the three", 0, 20, 0, ModelStateHome::Ordinary, 0, "Classic mode", "Mode：Easy", "40", 39,
       false},
      {"a mode beyond the table", 9, -5, 2, ModelStateHome::Ordinary, 0, "Classic mode", "Mode：Easy", "40", 39, false},
  };
  for (const Case& c : cases) {
    Menu m;
    m.set(pref::StartScene, c.startScene);
    m.set(pref::StartNumber, c.startNumber);
    m.set(pref::unlockalone, c.unlock);
    m.start();
    HomeMenuManager& h = m.home();
    EXPECT_EQ(h.modelstate, c.page) << c.name;
    EXPECT_EQ(m.get(pref::StartScene), c.storedScene) << c.name;
    EXPECT_EQ(static_cast<int>(m.gm().modelstate), c.storedScene) << c.name;
    EXPECT_EQ(Menu::text(h.modelName), c.modeName) << c.name;
    EXPECT_EQ(Menu::text(h.modeldifficult), c.difficulty) << c.name;
    EXPECT_EQ(Menu::text(h.modelNumber), c.players) << c.name;
    EXPECT_EQ(m.gm().BotMax, c.bots) << c.name;
    EXPECT_EQ(m.get(pref::StartNumber), c.bots) << c.name;
    EXPECT_EQ(Menu::shown(h.unlockTip), c.lockedTip) << c.name;
    EXPECT_EQ(MainMenuManager::menu(m.world())->SceneStart, c.storedScene) << c.name;
  }
}

TEST(HomeMenu, TogglesSelectWithinThePageShownAndASwitchOffChangesNothing) {
  Menu m;
  m.set(pref::StartScene, 5);
  m.set(pref::unlockalone, 2);
  m.start();
  HomeMenuManager& h = m.home();
  WorldScope s(m.world());
  // Toggles 0 to 2 pick the difficulty, 3 and 4 the sizes 20 and 40. The page adds its offset, so
  // toggle 0 stores scene 3 here, where the classic page would store 0.
  h.toggles[0]->onPointerClick({});  // easy, on the Rozi Riverez page
  EXPECT_EQ(m.get(pref::StartScene), 3);
  EXPECT_EQ(m.gm().modelstate, ModelState::AloneEas);
  EXPECT_TRUE(h.toggles[0]->isOn());
  EXPECT_FALSE(h.toggles[2]->isOn());
  h.toggles[0]->onPointerClick({});  // the one that is on stays on
  EXPECT_TRUE(h.toggles[0]->isOn());
  // The argument is the toggle's new state. Picking one toggle switches another off, and that
  // second call must not overwrite the choice just stored.
  h.ChangeDifficult(false);
  h.ChangeTirNumber(false);
  EXPECT_EQ(m.get(pref::StartScene), 3);
  EXPECT_EQ(Menu::text(h.modeldifficult), "Mode：Easy");
  EXPECT_EQ(m.get(pref::StartNumber), 39);
  h.OrdinaryClick();
  h.toggles[4]->onPointerClick({});  // already on: nothing changes
  h.toggles[3]->onPointerClick({});
  h.ChangeOrdinary(true);
  EXPECT_EQ(m.get(pref::StartScene), 1);
  EXPECT_EQ(m.get(pref::StartNumber), 19);
  EXPECT_EQ(m.gm().BotNumber, 19);
  EXPECT_FALSE(h.toggles[4]->isOn());
}

TEST(HomeMenu, UnlockingTheSecondModeOpensItsPageAndIsStored) {
  Menu m;
  // 1 means the unlock is on offer and 2 that it has been taken; UnlockAlone() makes the change.
  m.set(pref::unlockalone, 1);
  m.start();
  HomeMenuManager& h = m.home();
  EXPECT_TRUE(Menu::shown(h.unlockTip1));
  WorldScope s(m.world());
  h.AloneClick();
  EXPECT_EQ(h.modelstate, ModelStateHome::Alone) << "1 already lets the page open";
  m.fake->clearCalls();
  h.UnlockAlone();
  EXPECT_EQ(m.get(pref::unlockalone), 2);
  EXPECT_FALSE(Menu::shown(h.unlockTip1));
  EXPECT_TRUE(Menu::shown(h.pannelModel));
  EXPECT_TRUE(Menu::shown(h.hideGuide));
  EXPECT_FALSE(Menu::shown(h.alonehide));
  EXPECT_EQ(tweens(m.world()).restarts("shake"), 1);
  bool event = false;
  for (auto& c : m.fake->callsTo("getGameProgress")) event = event || c.args.at(0) == "tutorial_alone_complete";
  EXPECT_TRUE(event);
}

TEST(HomeMenu, TheMoreGamesButtonShowsOnlyWhenTheFirstFieldOfTheAnswerIs1) {
  // The field is compared whole: "11" begins with 1 and still hides the button, and a 1 in the
  // second field does not count.
  const std::pair<const char*, bool> cases[] = {{"", false}, {"1", true}, {"1,https://x", true}, {"0,1", false}, {"11", false}};
  for (auto [answer, shown] : cases) {
    Menu m;
    if (*answer) m.fake->ready("902", answer);
    m.start();
    EXPECT_EQ(Menu::shown(m.home().moreGame), shown) << '"' << answer << '"';
    WorldScope s(m.world());
    m.fake->clearCalls();
    m.home().SendMoreGame();
    EXPECT_EQ(m.fake->sentIds(), std::vector<std::string>{"902"});
  }
}

TEST(HomeMenu, TheSignInPopsUpWhenTodaysCoinsAreStillToCollect) {
  struct Case {
    const char* name;
    const char* lastsign;
    // signdays is the position in the week; day0 and day1 say whether its first two days are
    // collected. checkLastSign is -1 without a readable date, 0 for today and 1 for an earlier
    // day.
    int signdays;
    bool day0, day1;  // collected
    int checkLastSign;
    bool pops;
    int signdaysAfter;
  };
  // The fixed date is 1 March 2026, so yesterday is 28 February. An earlier date with day 0
  // collected moves the counter from 0 to 1, and the panel appears if day 1 is still open; in the
  // fourth row it is not. Without a readable date the counter stays at 0, and day 0 decides.
  const Case cases[] = {
      {"never collected", "", 0, false, false, -1, true, 0},
      {"collected today", "20260301", 0, true, false, 0, false, 0},
      {"collected yesterday", "20260228", 0, true, false, 1, true, 1},
      {"collected days ago, the next day too", "20260220", 0, true, true, 1, false, 1},
      {"an unreadable date with day 0 collected", "garbage", 0, true, false, -1, false, 0},
      {"a counter below the week", "20260228", -4, false, false, 1, true, -4},
  };
  for (const Case& c : cases) {
    Menu m;
    ASSERT_TRUE(pref::write(*m.prefs, pref::lastsign, c.lastsign));
    m.set(pref::signdays, c.signdays);
    if (c.day0) {
      ASSERT_TRUE(pref::write(*m.prefs, pref::signdayN, 0, 1));
    }
    if (c.day1) {
      ASSERT_TRUE(pref::write(*m.prefs, pref::signdayN, 1, 1));
    }
    m.start();
    EXPECT_EQ(SignReward::CheckLastSign(m.world()), c.checkLastSign) << c.name;
    EXPECT_EQ(Menu::shown(m.home().signPanel), c.pops) << c.name;
    if (!c.pops) {
      EXPECT_EQ(m.get(pref::signdays), c.signdaysAfter) << c.name;
    }
  }
}

TEST(HomeMenu, TheCoinRollShowsDigitsUntilItStopsOnTheBalance) {
  Menu m;
  m.set(pref::coin, 4321);
  m.start();
  HomeMenuManager& h = m.home();
  EXPECT_EQ(h.coinValue.size(), 4u);
  h.ChangeCoin();
  // The balance grows to five digits while the roll runs. The roll keeps the four digits it began
  // with, and stopping it reads the balance anew instead of returning to 4321.
  ASSERT_TRUE(pref::write(*m.prefs, pref::coin, 98765));
  m.step(2);
  EXPECT_EQ(h.coinText->text().size(), 4u);
  EXPECT_EQ(h.coinText->text().find_first_not_of("0123456789"), std::string::npos);
  WorldScope s(m.world());
  h.StopChangeCoin();
  EXPECT_EQ(h.coinText->text(), "98765");
  EXPECT_FALSE(h.changeCoin);
}

TEST(HomeMenu, BackFromAMatchWithTheModeUnlockedTheWheelPopsUp) {
  Menu m;
  m.set(pref::unlockalone, 2);
  m.start();
  HomeMenuManager* h = &m.home();
  EXPECT_FALSE(Menu::shown(h->panelLuckdraw)) << "the run's first home screen shows the sign-in";
  // Entering the menu again in the same session stands for coming back from a match. The sign-in
  // has had its turn, so the wheel can appear with the home page still open.
  m.enter();
  h = &m.home();
  EXPECT_TRUE(Menu::shown(h->panelLuckdraw));
  EXPECT_TRUE(MainMenuManager::menu(m.world())->IsPanelOpened("Home"));
}

TEST(HomeMenu, ShownAgainTheHomeScreenReadsTheBalanceAndTheNameAgain) {
  Menu m;
  m.start();
  HomeMenuManager& h = m.home();
  MainMenuManager* menu = MainMenuManager::menu(m.world());
  WorldScope s(m.world());
  // Written behind the screen's back. Opening another panel hides the home screen, and its next
  // showing reads the value at once, with no frame stepped.
  m.set(pref::coin, -50);
  menu->OpenPanelByName("LevelList");
  menu->OpenPanelByName("Home");
  EXPECT_EQ(Menu::text(h.coinText), "0") << "a stored negative balance counts as 0";
  m.set(pref::coin, 250);
  menu->OpenPanelByName("LevelList");
  // Another saved character chosen while the home screen was hidden.
  Valkor::of(m.world()).characterManager->SelectedCharacter = {"Nadia", "Nadia", 0};
  EXPECT_FALSE(h.object().activeSelf());
  menu->OpenPanelByName("Home");
  EXPECT_EQ(Menu::text(h.coinText), "250");
  EXPECT_EQ(Menu::text(h.nameText), "Nadia");
}

TEST(HomeMenu, TheNameShownIsTheSelectedSavedCharactersNotTheLastStoredUserName) {
  Menu m;
  // CHARACTERS lists keys, and CHARACTER_ plus a key holds that character's name. user_name is set
  // to the second one, so reading the wrong source would show Zed.
  ASSERT_TRUE(m.prefs->setString("CHARACTERS", "Ana,Zed"));
  ASSERT_TRUE(m.prefs->setString("CHARACTER_Ana", "Ana"));
  ASSERT_TRUE(m.prefs->setString("CHARACTER_Zed", "Zed"));
  ASSERT_TRUE(pref::write(*m.prefs, pref::user_name, "Zed"));
  m.start();
  HomeMenuManager& h = m.home();
  EXPECT_EQ(Menu::text(h.nameText), "Ana") << "a run starts with the first saved character";
  WorldScope s(m.world());
  CharacterCreatorCanvas* creator = CharacterCreatorCanvas::Instance(m.world());
  ASSERT_NE(creator, nullptr);
  ASSERT_EQ(Valkor::of(m.world()).characterManager->Characters.size(), 2u);
  creator->SelectCharacter(Valkor::of(m.world()).characterManager->Characters[1]);
  EXPECT_EQ(Menu::text(h.nameText), "Zed");
}

TEST(HomeMenu, AProfileThatRefusesWritesKeepsTheUnlockOfferAndTheRunGoesOn) {
  auto refusing = std::make_shared<test::RefusingPrefs>();
  // values() is the store behind the refusal, the way to plant values that can be read though
  // later writes fail.
  ASSERT_TRUE(refusing->values().setInt("unlockalone", 1));
  ASSERT_TRUE(refusing->values().setInt("StartScene", 2));
  Menu m;
  m.store = refusing;
  m.start();
  HomeMenuManager& h = m.home();
  // The choice still reaches the match, though it could not be stored.
  EXPECT_EQ(m.gm().modelstate, ModelState::OrdinaryDif);
  EXPECT_EQ(Menu::text(h.modeldifficult), "Mode：Difficulty");
  WorldScope s(m.world());
  m.fake->clearCalls();
  // The stored write decides the rest: when it fails, no page change, panel or event follows, so
  // the screen does not show an unlock that the next start would forget.
  h.UnlockAlone();
  EXPECT_TRUE(Menu::shown(h.unlockTip1)) << "the offer stays, to be taken again";
  EXPECT_FALSE(Menu::shown(h.pannelModel));
  EXPECT_EQ(h.modelstate, ModelStateHome::Ordinary);
  EXPECT_TRUE(m.fake->callsTo("getGameProgress").empty());
}

}  // namespace
}  // namespace valkor
