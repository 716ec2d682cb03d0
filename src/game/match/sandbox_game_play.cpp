/*
 * On the server, each frame refills the bot spawners through the shared topUpBots, then the base
 * class's view and map handling runs.
 */
#include "game/match/sandbox_game_play.h"

#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/match/tdm_game_play.h"

namespace valkor {

void SandboxGamePlay::onStart() {
  if (GameManager* gm = Valkor::of(world()).gameManager.get()) gm->IsBattleStart = true;
  world().log().info("game set");
  NetworkGameplayManager::onStart();
}

void SandboxGamePlay::onFrame() {
  if (isServer()) topUpBots(world());
  NetworkGameplayManager::onFrame();
}

}  // namespace valkor
