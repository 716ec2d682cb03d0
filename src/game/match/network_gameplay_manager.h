#pragma once
// The base of every match controller: the state all modes share and every client sees (camera
// view, characters alive now and at the start, whether the battle runs), the targeted calls that
// end a player's match, and the broadcast line shown on every HUD.

#include <string>

#include "game/core/enums.h"
#include "net/network_manager.h"

namespace valkor {

class PlayersManager;
class ScoreManager;

class NetworkGameplayManager : public NetComponent {
  VALKOR_NET_COMPONENT(NetworkGameplayManager, NetComponent)

 public:
  Ref<PlayersManager> playersManager;
  Ref<ScoreManager> scoreManager;
  bool MapEnabled = true;
  Synced<GameView> View{this, GameView::FPS};
  Synced<int> PlayersAlive{this, 0};
  Synced<int> PlayersAliveMax{this, 0};
  int EndgameRanked = 0;
  Synced<bool> IsBattleStart{this, false};
  bool IsBattleEnded = false;
  bool AutoSpawn = true;
  bool ShowDeadUI = true;

  static void describeNet(NetOps<NetworkGameplayManager>& n);

  // Server side.
  void PlayerKilled(NetConnection* target);
  void PlayerWin(NetConnection* target);
  void Broadcast(const std::string& text, float sec);

  // Run on the receiving client.
  void TargetPlayerKilled(int currentRank);
  void TargetPlayerWin();
  void RpcBroadcastText(std::string text, float sec);
  void GameOver(bool isWin);

  // Server: a remote connection has loaded the match scene and received every object.
  virtual void onConnectionReady(NetConnection&) {}

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // The rank a player reaches when killed now: the characters alive other than that player's
  // own, plus one.
  int rankOfKilled(const NetConnection* target) const;
};

}  // namespace valkor
