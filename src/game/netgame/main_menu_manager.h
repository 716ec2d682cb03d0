#pragma once
// The menu scene's manager and named-panel switcher: it remembers which level to host and starts a
// network game in one of four ways (single player, LAN host, online host, join). Coming back from a
// match it restarts a single-player game by itself when the player chose to play again, and it
// covers itself while the post-match advertisement runs.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_text.h"
#include "game/core/enums.h"
#include "game/netgame/player_spawn_info.h"
#include "game/ui/panels_manager.h"

namespace valkor {

// The home screen's flags for the whole run, both set at launch: the sign-in test has not run yet
// (isFirst), the sign-in panel has not popped up yet (isFirstSign).
struct HomeLaunchFlags {
  bool isFirst = true;
  bool isFirstSign = true;
  static HomeLaunchFlags& of(World& w) { return w.state<HomeLaunchFlags>(); }
};

class CharacterCreatorCanvas;

class MainMenuManager : public PanelsManager {
  VALKOR_COMPONENT(MainMenuManager, PanelsManager)

 public:
  int SceneStart = 0;
  int SceneNumber = 19;
  Ref<Text> CharacterName;
  Ref<SceneObject> Preloader;
  ValkorGameType StartType = ValkorGameType::Single;
  std::vector<PlayerLobby> players;
  Ref<SceneObject> zhezhao;  // the cover over the menu while a post-match advertisement runs
  Ref<SceneObject> luckDrawPanel;  // the home screen's lucky wheel, popped up on coming back from a match
  Ref<CharacterCreatorCanvas> characterCreator;  // applies the chosen character when a game starts

  // The menu of the world (the last one started), or null.
  static MainMenuManager* menu(World& w);

  void LevelSelected(int index);
  void NumberSelected(int number);
  // False when nothing was started (no such level, no network service, no way to reach it).
  bool EnterGame(ValkorGameType type);
  void StartSinglePlayer();
  void HostGameOnline();
  void HostGame();
  void ConnectIP();
  void FindInternetGame();
  void StopFindGame();
  void StartServerGame();
  void ConnectingDeny();
  void ExitGame();
  void OpenWebsite(const std::string& url);
  void Hidezhezhao();

  void onEnable() override;
  void onStart() override;
  void onFrame() override;
  void onDestroy() override;
};

// The lobby's hook when the game scene has loaded for a player; it does nothing.
class LobbyHook {
 public:
  virtual ~LobbyHook() = default;
  virtual void OnLobbyServerSceneLoadedForPlayer(SceneObject* /*manager*/, SceneObject* /*lobbyPlayer*/,
                                                 SceneObject* /*gamePlayer*/) {}
};
class GameLobbyHook : public LobbyHook {};

}  // namespace valkor
