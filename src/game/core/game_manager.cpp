/*
 * Keeps the player's name and the match settings across scene loads, and resets the services when
 * a match is restarted or left. Those services are reached through Valkor and may be absent, so
 * each is tested before use. Pause holds are cleared both on quitting and on every scene load.
 */
#include "game/core/game_manager.h"

#include "game/core/valkor.h"
#include "game/hud/chat_log.h"
#include "game/match/network_gameplay_manager.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "game/bots/ai_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_manager.h"
#include "platform/services.h"

namespace valkor {

void GameManager::onCreate() {
  world().dontDestroyOnLoad(&object());
  // A scene load leaves the match: the screens that held the game are gone with it.
  sceneSub_ = world().subscribeSceneLoaded([this](const std::string&) { PauseHolds::of(world()).clear(world()); });
}

// The subscribed callback captures this, so it must be removed before the object goes away.
void GameManager::onDestroy() { world().unsubscribeSceneLoaded(sceneSub_); }

void GameManager::onStart() { UserName = platform(world()).prefs->getString("user_name"); }

void GameManager::UpdateProfile() {
  // A failed save is only logged; UserName keeps the new value for this run.
  if (WriteStatus st = platform(world()).prefs->setString("user_name", UserName); !st)
    world().log().error("user_name could not be saved: " + st.reason);
}

void GameManager::RestartGame() {
  if (PlayerManager* pm = Valkor::of(world()).playerManager.get()) pm->Reset();
}

void GameManager::QuitGame() {
  Valkor& v = Valkor::of(world());
  if (PlayerManager* pm = v.playerManager.get()) pm->Reset();
  if (GameNetwork* net = v.gameNetwork.get()) net->Disconnect();
  if (AIManager* ai = v.aiManager.get()) ai->Clear();
  if (PlayerHUDCanvas* hud = v.Hud.get()) hud->ClosePanelByName("Lose");
  if (NetworkGameplayManager* match = v.NetworkGameplay.get())
    if (ChatLog* chat = match->getComponent<ChatLog>()) chat->Clear();
  // Leaving the match: nothing of it holds the game any more.
  PauseHolds::of(world()).clear(world());
}

// Keeps the handle of the running load, replacing that of an earlier one.
void GameManager::StartLoadLevel(const std::string& level) { loadingScene = world().loadSceneAsync(level); }

}  // namespace valkor
