#include "game/match/score_manager.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/players_manager.h"
#include "game/match/network_gameplay_manager.h"

namespace valkor {

void ScoreManager::describeNet(NetOps<ScoreManager>& n) {
  n.command(VALKOR_CALL(ScoreManager, CmdScoreUpdate), CallPolicy::ServerOnly());
  n.clientRpc(VALKOR_CALL(ScoreManager, RpcScoreReceived));
}

PlayersManager* ScoreManager::players() const {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  return match ? match->playersManager.get() : getComponent<PlayersManager>();
}

void ScoreManager::UpdateScore(int killer, int victim, int score) {
  if (isServer()) command(&ScoreManager::CmdScoreUpdate, killer, victim, score);
}

void ScoreManager::CmdScoreUpdate(int killer, int victim, int score) {
  PlayersManager* list = players();
  if (list && victim != -1) list->AddScore(victim, 0, 1);
  if (list && killer != -1) list->AddScore(killer, score, 0);
  int s = list ? list->GetPlayerData(killer).Score : 0;
  rpc(&ScoreManager::RpcScoreReceived, killer, victim, s);
}

// The kill announcement; the kill feed that shows it belongs to the HUD.
void ScoreManager::RpcScoreReceived(int killer, int, int score) {
  if (killer != -1) timeline(world(), "score", fmt::format("{} {}", killer, score));
}

}  // namespace valkor
