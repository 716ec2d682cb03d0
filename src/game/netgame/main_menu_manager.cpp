/*
 * Turns the player's menu choices into a hosted or joined game. Level and number choices are kept
 * in memory and in the preferences, and onStart reads them back each time the menu scene starts.
 * The buttons set the matchmaker on or off and then go through EnterGame, which records the start
 * type, prepares the player list for a single game and calls GameNetwork. The active menu is
 * registered per world, because the network code looks it up to learn the start type while
 * hosting.
 */
#include "game/netgame/main_menu_manager.h"

#include <fmt/format.h>

#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/core/open_url.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/frontend/character_creator_canvas.h"
#include "game/frontend/character_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/match_maker.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/player_hud_canvas.h"
#include "net/network_manager.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {
// Held as a Ref in the world's state, so each world has its own menu.
struct MenuSlot {
  Ref<MainMenuManager> menu;
};

const char* gameTypeWord(ValkorGameType t) {
  switch (t) {
    case ValkorGameType::Connect: return "join";
    case ValkorGameType::HostOnline: return "online";
    case ValkorGameType::HostLan: return "lan";
    case ValkorGameType::Single: return "single";
  }
  return "none";
}
}  // namespace

MainMenuManager* MainMenuManager::menu(World& w) { return w.state<MenuSlot>().menu.get(); }

void MainMenuManager::onEnable() {
  // Both conditions are needed: the unlock alone would also open the wheel on the first home
  // screen of the run.
  Prefs& prefs = *platform(world()).prefs;
  // Back from a match once the second mode is unlocked (the first home screen of the run has
  // already shown the sign-in): the wheel pops up over the home screen.
  if (pref::read(prefs, pref::unlockalone) == pref::kUnlockUnlocked && !HomeLaunchFlags::of(world()).isFirstSign) {
    if (SceneObject* wheel = luckDrawPanel.get()) {
      // A wheel that is a panel is opened through its PanelInstance; a plain object is just made
      // active.
      if (auto* panel = wheel->getComponent<PanelInstance>())
        panel->OpenPanel(true);
      else
        wheel->setActive(true);
    }
    OpenPanelByName("Home");
  }
}

void MainMenuManager::onStart() {
  World& w = world();
  Valkor& v = Valkor::of(w);
  if (PlayerHUDCanvas* hud = w.findObjectOfType<PlayerHUDCanvas>()) {
    v.Hud = hud;
    hud->CloseAllPanels();
  }
  // While this stays true LevelManager hides the preloader every frame, so the flag of the last
  // match has to be dropped in the menu.
  if (GameManager* gm = v.gameManager.get()) gm->IsPlaying = false;
  // Registered only now, so menu() answers null until the menu has started.
  w.state<MenuSlot>().menu = this;
  MouseLock::of(w).setLocked(false);
  characterCreator = w.findObjectOfType<CharacterCreatorCanvas>(true);
  Prefs& prefs = *platform(w).prefs;
  // Only six levels are ever chosen; anything else stored is the first.
  SceneStart = static_cast<int>(ModeRules::storedMode(pref::read(prefs, pref::StartScene)));
  SceneNumber = pref::read(prefs, pref::SceneNumber);
  auto& sh = UnityCallSDK::shared();
  if (sh.again) {
    // Cleared before the delayed start is scheduled, so one request for another round starts one
    // game and the next visit to the menu stays in the menu.
    sh.again = false;
    callLater(0.5, &MainMenuManager::StartSinglePlayer);
  }
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  if (sdk && sdk->zhezhao) {
    if (zhezhao) zhezhao->setActive(true);
    timeline(w, "menu", "cover on");
    // The callbacks may run after this menu has been destroyed by a scene load. The Ref is then
    // empty and nothing happens, where a captured this would dangle.
    Ref<MainMenuManager> self(this);
    auto hide = [self] {
      if (MainMenuManager* m = self.get()) m->Hidezhezhao();
    };
    UnityCallSDK::U3dAction(hide);
    // The same closure is given to both places; if both run, the second only hides a cover that is
    // hidden already.
    sdk->exitAdEnded = hide;
  } else if (zhezhao) {
    zhezhao->setActive(false);
  }
}

void MainMenuManager::onDestroy() {
  MenuSlot& slot = world().state<MenuSlot>();
  // Another menu may have registered itself before this one is destroyed; its entry has to stay.
  if (slot.menu.get() == this) slot.menu = nullptr;
}

void MainMenuManager::onFrame() {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  // The text is compared first, so the label is set only when the name has changed.
  if (CharacterName && gm && CharacterName->text() != gm->UserName) CharacterName->setText(gm->UserName);
}

void MainMenuManager::LevelSelected(int index) {
  // The choice holds for this session even if saving fails; a failed save only means the next menu
  // start reads the older value.
  SceneStart = index;
  if (WriteStatus st = pref::write(*platform(world()).prefs, pref::StartScene, index); !st)
    world().log().error("StartScene could not be saved: " + st.reason);
}

void MainMenuManager::NumberSelected(int number) {
  SceneNumber = number;
  if (WriteStatus st = pref::write(*platform(world()).prefs, pref::SceneNumber, number); !st)
    world().log().error("SceneNumber could not be saved: " + st.reason);
}

bool MainMenuManager::EnterGame(ValkorGameType type) {
  World& w = world();
  Valkor& v = Valkor::of(w);
  // Has to be set before hosting: GameNetwork reads it through menu() to choose the kind of
  // listener.
  StartType = type;
  if (CharacterCreatorCanvas* creator = characterCreator.get()) creator->SetCharacter();
  GameNetwork* net = v.gameNetwork.get();
  bool online = false;
  switch (type) {
    case ValkorGameType::Connect:
      w.log().info("Menu select > Connect Game");
      timeline(w, "menu", "enter join");
      // Joining leaves here because the level is decided by the host; SceneStart plays no part.
      return net && net->JoinGame();
    case ValkorGameType::HostOnline:
      w.log().info("Menu select > Host Game Online");
      online = true;
      break;
    case ValkorGameType::HostLan:
      w.log().info("Menu select > Host Game");
      break;
    case ValkorGameType::Single: {
      w.log().info("Menu select > Single Game");
      GameManager* gm = v.gameManager.get();
      CharacterManager* roster = v.characterManager.get();
      PlayerLobby me;
      me.CharacterIndex = roster ? roster->CharacterIndex : 0;
      me.playerName = gm ? gm->UserName : "";
      me.playerTeam = 0;
      me.PlayerID = gm ? gm->UserID : "";
      // The list is replaced by this one player and handed over before HostGame, since the loaded
      // level spawns its characters from it. Without a GameManager the PlayerID is empty and
      // AssignPlayersToSpawn drops the entry.
      players = {me};
      if (net) net->AssignPlayersToSpawn(players);
      break;
    }
    default:
      return false;
  }
  timeline(w, "menu", fmt::format("enter {} level {}", gameTypeWord(type), SceneStart));
  return net && net->HostGame(SceneStart, online);
}

void MainMenuManager::StartSinglePlayer() {
  // onStart may call this half a second late, so the manager is looked up at the moment of the
  // call.
  if (!Valkor::of(world()).gameManager) return;
  MatchMaker::of(world()).StopMatchMaker();
  EnterGame(ValkorGameType::Single);
  if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->bannerState = -1;
  UnityCallSDK::U3dCallSDK("112");
}

void MainMenuManager::HostGameOnline() {
  if (!Valkor::of(world()).gameNetwork) return;
  MatchMaker::of(world()).StartMatchMaker();
  EnterGame(ValkorGameType::HostOnline);
}

void MainMenuManager::HostGame() {
  if (!Valkor::of(world()).gameNetwork) return;
  // The matchmaker is stopped first, as a LAN game does not use it.
  MatchMaker::of(world()).StopMatchMaker();
  EnterGame(ValkorGameType::HostLan);
}

void MainMenuManager::ConnectIP() { EnterGame(ValkorGameType::Connect); }

void MainMenuManager::FindInternetGame() {
  MatchMaker::of(world()).StartMatchMaker();
  OpenPanelByName("FindGame");
}

void MainMenuManager::StopFindGame() {
  if (Valkor::of(world()).gameNetwork) MatchMaker::of(world()).StopMatchMaker();
}

void MainMenuManager::StartServerGame() {
  // The lobby's start: the server moves every side from the lobby into the chosen level.
  World& w = world();
  NetworkManager& n = NetworkManager::of(w);
  GameNetwork* net = Valkor::of(w).gameNetwork.get();
  LevelManager* levels = Valkor::of(w).levelManager.get();
  const LevelPreset* level = levels ? levels->GetLevel(SceneStart) : nullptr;
  // Only a server standing in the lobby may start. Unlike GameNetwork::StartServerGame this does
  // not ask whether the entries are ready, and it loads the level chosen in this menu, not the
  // recorded hosted scene.
  if (!net || !level || !n.isServer() || w.activeScene() != net->LobbyScene) return;
  n.serverChangeScene(level->SceneName);
}

void MainMenuManager::ConnectingDeny() {
  if (GameNetwork* net = Valkor::of(world()).gameNetwork.get()) net->Disconnect();
}

void MainMenuManager::ExitGame() {
  // The network is stopped before quitting, so a running session ends through the normal
  // disconnect.
  ConnectingDeny();
  world().quit();
}

void MainMenuManager::OpenWebsite(const std::string& url) { openURL(world(), url); }

void MainMenuManager::Hidezhezhao() {
  if (zhezhao) zhezhao->setActive(false);
  timeline(world(), "menu", "cover off");
}

}  // namespace valkor
