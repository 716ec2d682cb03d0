#include "game/match/score_manager.h"

#include <fmt/format.h>

#include "game/core/game_manager.h"
#include "game/core/rich_text.h"
#include "game/core/timeline.h"
#include "game/hud/gui_kill_badge.h"
#include "game/ui/player_hud_canvas.h"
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

// The kill announcement, on every client: the kill list shows every kill, the HUD's popup the
// local player's own in the classic modes. A name that is no human player's is made up afresh
// each time; every name is escaped before the list's colour tags wrap it.
void ScoreManager::RpcScoreReceived(int killer, int victim, int score) {
  if (killer != -1) timeline(world(), "score", fmt::format("{} {}", killer, score));
  GUIKillBadgeManager* list = GUIKillBadgeManager::Instance(world());
  PlayersManager* players = this->players();
  auto nameOf = [&](int id) {
    std::string name;
    if (id == -1)
      name = list ? list->randomName() : std::string();
    else if (players)
      name = players->GetPlayerData(id).Name;
    return name.empty() ? std::string("N/A") : escapeRichText(name);
  };
  std::string killerName = nameOf(killer);
  std::string victimName = nameOf(victim);
  if (list) list->PushKillText(killerName + "(" + std::to_string(score) + ")", victimName, "Eliminate");
  GameManager* gm = Valkor::of(world()).gameManager.get();
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (gm && gm->PlayerNetID == killer && static_cast<int>(gm->modelstate) <= 2 && hud && hud->KillFeed)
    hud->KillFeed->Kill(victimName, killerName, score, "Eliminate");
}

}  // namespace valkor
