#pragma once
// A lobby entry: one per connection while the lobby scene runs, the connection's player object
// there. The owning client marks itself ready; the server starts the level once every entry is
// ready. The server keeps its own entry too (never spawned, always ready), which counts among the
// lobby players but is never handed to the spawn list.

#include <string>

#include "net/network_manager.h"
#include "game/netgame/player_spawn_info.h"

namespace valkor {

class NetworkLobbyPlayer : public NetComponent {
  VALKOR_NET_COMPONENT(NetworkLobbyPlayer, NetComponent)

 public:
  Synced<bool> readyToBegin{this, false, &NetworkLobbyPlayer::OnReadyChanged};
  Synced<std::string> playerName{this, std::string()};
  PlayerLobby entry;           // server side: who this entry is, from the connection's handshake
  bool isServerEntry = false;  // the server's own entry

  static void describeNet(NetOps<NetworkLobbyPlayer>& n);

  // Owning client: asks the server to mark this entry ready.
  void SendReadyToBeginMessage();
  void CmdReadyToBegin();
  void OnReadyChanged(bool ready);

  void onStartLocalPlayer() override;
  void onFrame() override;

 private:
  double readyAt_ = -1;  // real time at which the owner asks, -1 not yet planned
  bool asked_ = false;
};

}  // namespace valkor
