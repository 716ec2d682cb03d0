/*
 * Registers the running match controller, keeps the shared match state in step between server and
 * clients, and delivers the end of one player's match. On the server, PlayerKilled and PlayerWin
 * address a single connection; the matching Target call then runs on that client, stores its rank
 * and emits a timeline event. A win goes on into GameOver, while the kill path opens no panel
 * here.
 */
#include "game/match/network_gameplay_manager.h"

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/character_system.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/hud/minimap.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "game/core/game_manager.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void NetworkGameplayManager::describeNet(NetOps<NetworkGameplayManager>& n) {
  n.sync(VALKOR_SYNCED(NetworkGameplayManager, View), 0);
  n.sync(VALKOR_SYNCED(NetworkGameplayManager, PlayersAlive), 1);
  n.sync(VALKOR_SYNCED(NetworkGameplayManager, PlayersAliveMax), 2);
  n.sync(VALKOR_SYNCED(NetworkGameplayManager, IsBattleStart), 3);
  n.targetRpc(VALKOR_CALL(NetworkGameplayManager, TargetPlayerKilled));
  n.targetRpc(VALKOR_CALL(NetworkGameplayManager, TargetPlayerWin));
  n.clientRpc(VALKOR_CALL(NetworkGameplayManager, RpcBroadcastText));
}

void NetworkGameplayManager::onCreate() {
  Valkor& v = Valkor::of(world());
  // ScoreManager finds its player list through this registry entry.
  v.NetworkGameplay = this;
  if (GameManager* gm = v.gameManager.get()) {
    // Cleared at creation because derived controllers such as TDMGamePlay set the flag to true in
    // their onStart, which runs later.
    gm->IsBattleStart = false;
    gm->IsPlaying = true;
    gm->IsAutoSpawn = AutoSpawn;
  }
  if (PlayerManager* pm = v.playerManager.get()) pm->ShowDeadUI = ShowDeadUI;
  // A reference set beforehand wins; otherwise the component on the same object is used.
  if (!playersManager) playersManager = getComponent<PlayersManager>();
  if (!scoreManager) scoreManager = getComponent<ScoreManager>();
}

void NetworkGameplayManager::onStart() {
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) {
    if (hud->CountdownText) hud->CountdownText->setText("");
    if (hud->AliveText) hud->AliveText->setText("");
  }
  // The view is the host's choice; a client's copy follows the synchronised value.
  if (isServer())
    if (GameManager* gm = Valkor::of(world()).gameManager.get()) View = gm->GameViewType;
}

void NetworkGameplayManager::onFrame() {
  Valkor& v = Valkor::of(world());
  // The synchronised View overwrites the local choice each frame, so a client cannot keep a
  // different view during the match.
  if (isClient())
    if (GameManager* gm = v.gameManager.get()) gm->GameViewType = View;
  if (PlayerHUDCanvas* hud = v.Hud.get()) {
    if (hud->Map && !MapEnabled) hud->Map->object().setActive(false);
    if (hud->MiniMap && !MapEnabled) hud->MiniMap->setActive(false);
  }
}

int NetworkGameplayManager::rankOfKilled(const NetConnection* target) const {
  // With four characters alive, the target's own among them, three are counted and the rank is 4.
  // The result is the same whether or not the target's character is already marked dead.
  int others = 0;
  for (SceneObject* o : world().findObjectsWithTag("Player")) {
    auto* c = o->getComponent<CharacterSystem>();
    if (!c || !c->IsAlive) continue;
    if (target && c->connectionToClient() == target) continue;
    ++others;
  }
  return others + 1;
}

void NetworkGameplayManager::PlayerKilled(NetConnection* target) {
  world().log().info("玩家死亡");
  // The rank is worked out on the server at the moment of the call and travels as a plain number.
  // A null target sends nothing.
  if (isServer() && target) this->target(target, &NetworkGameplayManager::TargetPlayerKilled, rankOfKilled(target));
}

void NetworkGameplayManager::PlayerWin(NetConnection* target) {
  if (isServer() && target) this->target(target, &NetworkGameplayManager::TargetPlayerWin);
}

void NetworkGameplayManager::Broadcast(const std::string& text, float sec) {
  rpc(&NetworkGameplayManager::RpcBroadcastText, text, sec);
}

void NetworkGameplayManager::TargetPlayerKilled(int currentRank) {
  world().log().info("*** You got kill at rank " + std::to_string(currentRank));
  EndgameRanked = currentRank;
  timeline(world(), events::Killed{currentRank});
}

void NetworkGameplayManager::TargetPlayerWin() {
  EndgameRanked = 1;
  timeline(world(), events::Won{});
  GameOver(true);
}

void NetworkGameplayManager::RpcBroadcastText(std::string text, float sec) {
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) hud->BroadcastingText(text, sec);
}

void NetworkGameplayManager::GameOver(bool isWin) {
  world().log().info("游戏结束");
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (isWin) {
    // A win that comes while the revive offer is up replaces it.
    PauseHolds& holds = PauseHolds::of(world());
    // The new hold is taken before the old one is released, so one of the two is in force
    // throughout the switch.
    holds.hold(world(), "win");
    holds.release(world(), "lose");
    if (hud) hud->OpenPanelByName("Win");
  } else if (PlayerManager* pm = Valkor::of(world()).playerManager.get(); pm && pm->ShowDeadUI) {
    // Reached only when the player manager has ShowDeadUI set, which onCreate copied from this
    // controller.
    world().log().info("lose333");
    if (hud) hud->OpenPanelByName("Lose");
  }
}

}  // namespace valkor
