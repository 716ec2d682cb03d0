/*
 * Builds a world that is ready to play, then sends it into a hosted battle, a joined game, the
 * menu or the loading screen. The constructor chooses the clock and platform services, installs
 * the content, creates the services and steps one frame; host and join then look up the
 * GameNetwork in that world. The host path keeps the battle's scene in scene_, so a lobby can open
 * first and startBattle can move on to the right scene later. The end-of-match queries read the
 * match controller and the HUD, and answer false while there is no controller.
 */
#include "game/session/session.h"

#include "game/core/valkor.h"
#include "game/frontend/character_manager.h"
#include "game/frontend/player_save.h"
#include "game/ui/player_hud_canvas.h"
#include "game/core/game_manager.h"
#include "game/session/headless_player.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"
#include "platform/services.h"

namespace valkor {

namespace {

// A world owns its clock; a shared one is lent to it through this.
class SharedClock final : public FrameClock {
 public:
  explicit SharedClock(std::shared_ptr<FrameClock> c) : c_(std::move(c)) {}
  double nextFrameSeconds() override { return c_->nextFrameSeconds(); }

 private:
  // Shared ownership lets the caller keep its own handle and set the time of the next frame while
  // the world reads it.
  std::shared_ptr<FrameClock> c_;
};

}  // namespace

Session::Session(const ContentData& content, SessionOptions options) : options_(std::move(options)) {
  WorldConfig cfg;
  // A clock given in the options wins over realtime; with neither, the manual clock is built with
  // 1/60 of a second.
  if (options_.clock)
    cfg.clock = std::make_unique<SharedClock>(options_.clock);
  else if (options_.realtime)
    cfg.clock = std::make_unique<SteadyClock>();
  else
    cfg.clock = std::make_unique<ManualClock>(1.0 / 60.0);
  cfg.seed = options_.seed;
  cfg.name = options_.name;
  world_ = std::make_unique<World>(std::move(cfg));
  WorldScope scope(*world_);
  // The hook runs before the option services are put in place, so prefs or a plug-in it sets are
  // replaced when the options carry their own.
  if (options_.onWorld) options_.onWorld(*world_);
  Platform& p = platform(*world_);
  if (options_.prefs) p.prefs = options_.prefs;
  if (options_.plugin) p.plugin = options_.plugin;
  p.plugin->attach(*world_);
  content::install(*world_, content);
  content::createServices(*world_);
  if (options_.headlessPlayer) {
    player_ = world_->createObject("HeadlessPlayer")->addComponent<HeadlessPlayer>();
    player_->policy = options_.policy;
    player_->team = options_.team;
  }
  if (GameManager* gm = world_->findObjectOfType<GameManager>()) {
    gm->modelstate = options_.mode;
    // The local player takes one of the places: 20 players leave 19 bots.
    gm->BotMax = options_.players - 1;
    gm->BotNumber = options_.players - 1;
  }
  Valkor& v = Valkor::of(*world_);
  v.gameManager = world_->findObjectOfType<GameManager>();
  v.gameNetwork = world_->findObjectOfType<GameNetwork>();
  v.characterManager = world_->findObjectOfType<CharacterManager>();
  v.playerSave = world_->findObjectOfType<PlayerSave>();
  v.levelManager = world_->findObjectOfType<LevelManager>();
  // One frame lets the run-long services start: the player's name and id are known before a game
  // is hosted or joined.
  world_->step();
}

Session::~Session() = default;

// False when the world has no GameNetwork, when the chosen level is unknown or has no
// GamePlayObject, or when HostGame itself fails.
bool Session::host(std::unique_ptr<Transport> listener, bool lobbyFirst) {
  WorldScope scope(*world_);
  GameNetwork* net = world_->findObjectOfType<GameNetwork>();
  if (!net) return false;
  Valkor& v = Valkor::of(*world_);
  net->NetworkGamePlay = world_->findTemplate(content::controllerTemplate(options_.mode));
  scene_ = content::kBattleScene;
  uint8_t team = 0;
  if (options_.level >= 0) {
    const LevelPreset* level = v.levelManager ? v.levelManager->GetLevel(options_.level) : nullptr;
    if (!level || !level->GamePlayObject) return false;
    net->NetworkGamePlay = level->GamePlayObject;
    scene_ = level->SceneName;
    // Battle royale levels keep team 0; other types take the team from the options, which the game
    // manager holds as text, so 1 becomes "1".
    if (level->Type != LevelType::BattleRoyale) {
      team = options_.team;
      if (GameManager* gm = v.gameManager.get()) gm->Team = std::to_string(team);
    }
  }
  // The single-player lobby: one entry, the local player.
  GameManager* gm = v.gameManager.get();
  CharacterManager* roster = v.characterManager.get();
  PlayerLobby me;
  me.CharacterIndex = roster ? roster->CharacterIndex : 0;
  me.playerName = gm ? gm->UserName : "";
  me.playerTeam = team;
  me.PlayerID = gm ? gm->UserID : "";
  net->AssignPlayersToSpawn({me});
  // With a lobby first, only the lobby scene is passed on here, and scene_ waits for startBattle.
  return net->HostGame(lobbyFirst ? std::string(content::kLobbyScene) : scene_, std::move(listener));
}

void Session::startBattle() {
  WorldScope scope(*world_);
  // scene_ is empty until host has run; the standard battle scene stands in then.
  NetworkManager::of(*world_).serverChangeScene(scene_.empty() ? std::string(content::kBattleScene) : scene_);
}

void Session::enterMenu() {
  WorldScope scope(*world_);
  world_->loadScene(content::kMenuScene);
}

void Session::enterLoading() {
  WorldScope scope(*world_);
  world_->loadScene(content::kLoadingScene);
}

bool Session::join(std::unique_ptr<Transport> toServer) {
  WorldScope scope(*world_);
  GameNetwork* net = world_->findObjectOfType<GameNetwork>();
  return net && net->JoinGame(std::move(toServer));
}

NetworkGameplayManager* Session::controller() { return Valkor::of(*world_).NetworkGameplay.get(); }

bool Session::matchOver() {
  NetworkGameplayManager* c = controller();
  return c && c->EndgameRanked != 0;
}

bool Session::won() {
  NetworkGameplayManager* c = controller();
  PlayerHUDCanvas* hud = Valkor::of(*world_).Hud.get();
  // Rank 1 alone is not enough: the HUD must also have its "Win" panel open.
  return c && c->EndgameRanked == 1 && hud && hud->IsPanelOpened("Win");
}

}  // namespace valkor
