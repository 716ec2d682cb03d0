// The menu scene and its ways to start a match: single player with one lobby entry, a LAN host a
// client can join, joining, online hosting through the unavailable matchmaking service, the stored
// level, the level list, playing again without a press, the cover while the exit advertisement runs,
// and the way back to the menu from the result screen.

#include <algorithm>

#include <gtest/gtest.h>

#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/timeline.h"
#include "game/session/session.h"
#include "game/core/valkor.h"
#include "game/hud/end_match_hud.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/main_menu_manager.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/player_hud_canvas.h"
#include "net/memory_transport.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "support/fake_plugin.h"

namespace valkor {
namespace {

// A device on the menu scene, its menu reaching the network through an in-memory one.
struct MenuDevice {
  // Held by reference, so that several devices can share one network. Each test declares the
  // network before its devices, which makes it outlive them.
  MemoryNetwork& net;
  std::shared_ptr<test::FakePlugin> plugin = std::make_shared<test::FakePlugin>();
  // Shared with the session, so a test can seed values before the start and read back what the
  // menu stored.
  std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
  std::unique_ptr<Session> session;
  // Every timeline event of this device as "kind text", in order of arrival, for example "menu
  // enter join".
  std::vector<std::string> lines;

  // The profile runs before the session is built, so its values are already in the prefs when the
  // session first reads them. The callbacks below capture `this`, so a device must stay at the
  // address where it was built.
  MenuDevice(MemoryNetwork& n, uint64_t seed, std::function<void(MemoryPrefs&)> profile = {}) : net(n) {
    if (profile) profile(*prefs);
    SessionOptions o;
    o.seed = seed;
    o.plugin = plugin;
    o.prefs = prefs;
    o.name = "device" + std::to_string(seed);
    session = std::make_unique<Session>(content::minimal(), o);
    WorldScope s(world());
    Timeline::of(world()).subscribe([this](std::string_view kind, std::string_view text) {
      lines.push_back(std::string(kind) + " " + std::string(text));
    });
    GameNetwork* g = Valkor::of(world()).gameNetwork.get();
    // The listener's name depends on the game type: a LAN host listens as "lan", any other type as
    // "local". Connections go to "lan", so a single player match cannot be reached by another
    // device on the same network.
    g->MakeListener = [this](ValkorGameType t) -> std::unique_ptr<Transport> {
      return net.listen(t == ValkorGameType::HostLan ? "lan" : "local");
    };
    g->MakeConnection = [this] { return net.connect("lan"); };
  }
  World& world() { return session->world(); }
  // The three extra frames let the scene load and the menu start, so tests can use menu() straight
  // afterwards.
  void enterMenu() {
    session->enterMenu();
    step(3);
  }
  void step(int frames) {
    WorldScope s(world());
    world().stepFrames(frames);
  }
  // Looked up anew on each call rather than kept, because a scene change replaces the menu object.
  MainMenuManager* menu() { return MainMenuManager::menu(world()); }
  bool saw(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  // Calls from a test into game objects go through here, so that they run with this device's world
  // as the current one. That matters once two devices live in one test.
  template <class F>
  void run(F f) {
    WorldScope s(world());
    f();
  }
};

TEST(MenuStart, SinglePlayerHostsTheStoredLevelWithOneLobbyEntry) {
  MemoryNetwork net(1);
  // A stored level outside the six hosts the first.
  MenuDevice d(net, 1, [](MemoryPrefs& p) { (void)p.setInt("StartScene", 7); });
  d.enterMenu();
  ASSERT_NE(d.menu(), nullptr);
  EXPECT_EQ(d.world().activeScene(), content::kMenuScene);
  EXPECT_TRUE(d.saw("scene \"mainmenu\" loaded"));
  // The stored 7 is outside 0 to 5, so the menu falls back to level 0, and the "single level 0"
  // line below follows from it.
  EXPECT_EQ(d.menu()->SceneStart, 0);
  EXPECT_FALSE(Valkor::of(d.world()).gameManager->IsPlaying);
  d.run([&] { d.menu()->StartSinglePlayer(); });
  d.step(10);
  EXPECT_EQ(d.world().activeScene(), content::kBattleScene);
  EXPECT_TRUE(d.saw("menu enter single level 0"));
  EXPECT_TRUE(d.saw("scene \"battle\" loaded"));
  GameNetwork* g = Valkor::of(d.world()).gameNetwork.get();
  // A single player start still passes through the lobby's waiting list, with exactly one entry
  // for the local player.
  ASSERT_EQ(g->playerWaitingSpawn.size(), 1u);
  // The gameplay controller is compared by identity with the template in this world, so a template
  // of another mode would fail even if it looked alike.
  EXPECT_EQ(g->NetworkGamePlay.get(), d.world().findTemplate(content::controllerTemplate(ModelState::OrdinaryEas)));
  EXPECT_TRUE(Valkor::of(d.world()).gameManager->IsPlaying);
  EXPECT_NE(Valkor::of(d.world()).playerManager->PlayingCharacter.get(), nullptr);
  EXPECT_EQ(Valkor::of(d.world()).levelManager->currentLevel, content::kBattleScene);
  // The level manager must have found the level object of the new scene, not just have stored its
  // name.
  EXPECT_NE(Valkor::of(d.world()).levelManager->GetCurrentLevel(), nullptr);
}

TEST(MenuStart, TheLevelListStoresTheChoiceAndReturnsToThePreviousPanel) {
  MemoryNetwork net(1);
  MenuDevice d(net, 1);
  d.enterMenu();
  MainMenuManager* menu = d.menu();
  d.run([&] {
    // Home is opened first so that it is the previous panel when the level list opens; choosing a
    // level must lead back to it.
    menu->OpenPanelByName("Home");
    menu->OpenPanelByName("LevelList");
  });
  d.step(1);  // the entries fill their texts when they start
  std::vector<GUILevelPresetSelector*> entries = d.world().findObjectsOfType<GUILevelPresetSelector>();
  const std::vector<LevelData> levels = content::minimal().levels;  // every level is listed
  ASSERT_EQ(entries.size(), levels.size());
  EXPECT_EQ(entries[4]->Name->text(), levels[4].name);
  // Choosing entry 4 does three things at once: it sets SceneStart, writes "StartScene" to the
  // prefs and closes the list.
  d.run([&] { entries[4]->Select(); });
  EXPECT_EQ(menu->SceneStart, 4);
  EXPECT_EQ(d.prefs->getInt("StartScene"), 4);
  EXPECT_TRUE(menu->IsPanelOpened("Home"));
  EXPECT_FALSE(menu->IsPanelOpened("LevelList"));
  // A level that does not exist hosts nothing; the menu stays.
  d.run([&] {
    // The index -1 names no level, so EnterGame returns false before anything is hosted. The
    // frames afterwards would reveal a scene load that was merely delayed.
    menu->LevelSelected(-1);
    EXPECT_FALSE(menu->EnterGame(ValkorGameType::HostLan));
  });
  d.step(3);
  EXPECT_EQ(d.world().activeScene(), content::kMenuScene);
}

TEST(MenuStart, ALanHostStartedFromTheMenuIsJoinedFromAnotherMenu) {
  MemoryNetwork net(1);
  MenuDevice host(net, 1);
  // The second device has its own world and prefs but shares `net`, which is how its connection
  // finds the host's "lan" listener.
  MenuDevice client(net, 2);
  host.enterMenu();
  client.enterMenu();
  host.run([&] { host.menu()->HostGame(); });
  // The host must be listening before the client connects, so it gets its frames first.
  host.step(5);
  EXPECT_TRUE(host.saw("menu enter lan level 0"));
  EXPECT_EQ(host.world().activeScene(), content::kBattleScene);
  client.run([&] { client.menu()->ConnectIP(); });
  // Both worlds advance in turn, frame by frame, because joining needs messages in both
  // directions. Stepping only the client would leave its requests unanswered.
  for (int i = 0; i < 60; ++i) {
    host.step(1);
    client.step(1);
  }
  EXPECT_TRUE(client.saw("menu enter join"));
  EXPECT_TRUE(NetworkManager::of(client.world()).connected());
  EXPECT_EQ(client.world().activeScene(), content::kBattleScene);
  // The host's own local connection counts too, so one joined client makes two.
  EXPECT_EQ(NetworkManager::of(host.world()).connections().size(), 2u);
}

TEST(MenuStart, OnlineHostingEndsWithTheUnavailableNoticeAndTheMenuStays) {
  MemoryNetwork net(1);
  MenuDevice d(net, 1);
  d.enterMenu();
  d.run([&] { d.menu()->HostGameOnline(); });
  d.step(3);
  EXPECT_TRUE(d.saw("menu online matchmaking is unavailable"));
  EXPECT_EQ(d.world().activeScene(), content::kMenuScene);
  // The failed attempt must leave no server or client running, or a later start from the same menu
  // would meet an active network.
  EXPECT_FALSE(NetworkManager::of(d.world()).active());
}

TEST(MenuStart, PlayAgainStartsTheNextMatchHalfASecondAfterTheMenuOpens) {
  MemoryNetwork net(1);
  MenuDevice d(net, 1, [](MemoryPrefs& p) { (void)p.setInt("firstfinish", 1); });
  d.enterMenu();
  d.run([&] { d.menu()->StartSinglePlayer(); });
  d.step(30);
  ASSERT_EQ(d.world().activeScene(), content::kBattleScene);
  // The player leaves a finished match with "again": the network game ends, the menu opens covered
  // (the exit advertisement runs) and starts the next match by itself.
  PlayerHUDCanvas* hud = Valkor::of(d.world()).Hud.get();
  // The panel is opened by hand instead of losing a match, since only its buttons matter here.
  d.run([&] { hud->OpenPanelByName("Lose"); });
  auto* screen = hud->find("Lose")->getComponent<EndMatchHUD>();
  d.run([&] { screen->AgainGmae(); });
  d.step(3);
  EXPECT_EQ(d.world().activeScene(), content::kMenuScene);
  EXPECT_TRUE(d.saw("menu cover on"));
  // This is a new menu object; the one used for the first start went away with its scene.
  ASSERT_NE(d.menu(), nullptr);
  EXPECT_TRUE(d.menu()->zhezhao->activeSelf());
  // The one line found is from the first start. Three frames are about 0.05 seconds at 60 frames a
  // second, well short of the half second.
  EXPECT_EQ(std::count(d.lines.begin(), d.lines.end(), "menu enter single level 0"), 1) << "not before half a second";
  // Together with the three frames before, this makes 33 frames or about 0.55 seconds, just past
  // the delay.
  d.step(30);
  EXPECT_EQ(std::count(d.lines.begin(), d.lines.end(), "menu enter single level 0"), 2);
  EXPECT_EQ(d.world().activeScene(), content::kBattleScene);
}

TEST(MenuStart, TheExitAdvertisementsAnswerUncoversTheMenu) {
  MemoryNetwork net(1);
  MenuDevice d(net, 1);
  // The flag is set before the menu opens, because the menu takes its cover from it while opening.
  d.run([&] { UnityCallSDK::Instance()->zhezhao = true; });
  d.enterMenu();
  ASSERT_TRUE(d.menu()->zhezhao->activeSelf());
  // The plugin's answer arrives as a call with the code "107", and the two frames let it reach the
  // menu.
  d.plugin->sdkCall("107");
  d.step(2);
  EXPECT_FALSE(d.menu()->zhezhao->activeSelf());
  EXPECT_TRUE(d.saw("menu cover off"));
  // The flag itself must be cleared along with the visible cover, otherwise the next menu would
  // open covered again.
  d.run([&] { EXPECT_FALSE(UnityCallSDK::Instance()->zhezhao); });
}

TEST(MenuStart, QuittingTheResultScreenReturnsToTheMenuWithoutAStart) {
  MemoryNetwork net(1);
  MenuDevice d(net, 1);
  d.enterMenu();
  d.run([&] { d.menu()->StartSinglePlayer(); });
  d.step(30);
  PlayerHUDCanvas* hud = Valkor::of(d.world()).Hud.get();
  d.run([&] { hud->OpenPanelByName("Lose"); });
  d.run([&] { hud->find("Lose")->getComponent<EndMatchHUD>()->QutGame(); });
  // Sixty frames are about a second, twice the delay of an automatic start, so a start wrongly
  // left pending would show up in the count below.
  d.step(60);
  EXPECT_EQ(d.world().activeScene(), content::kMenuScene);
  EXPECT_FALSE(NetworkManager::of(d.world()).active());
  EXPECT_EQ(std::count(d.lines.begin(), d.lines.end(), "menu enter single level 0"), 1);
  EXPECT_FALSE(Valkor::of(d.world()).gameManager->IsPlaying);
}

}  // namespace
}  // namespace valkor
