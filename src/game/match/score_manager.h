#pragma once
// Turns every kill into player-list updates and a kill announcement to all clients.

#include "net/network_manager.h"

namespace valkor {

class PlayersManager;

class ScoreManager : public NetComponent {
  VALKOR_NET_COMPONENT(ScoreManager, NetComponent)

 public:
  static void describeNet(NetOps<ScoreManager>& n);

  void UpdateScore(int killer, int victim, int score);
  void CmdScoreUpdate(int killer, int victim, int score);
  void RpcScoreReceived(int killer, int victim, int score);

 private:
  PlayersManager* players() const;
};

}  // namespace valkor
