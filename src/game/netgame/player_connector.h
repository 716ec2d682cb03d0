#pragma once
// The first player object of every connection: it tells the server who the player is and asks
// for the player's character (a new one, or the one already spawned for this player); the server
// destroys it as soon as the request is handled.

#include <string>

#include "net/network_manager.h"

namespace valkor {

class PlayerConnector : public NetComponent {
  VALKOR_NET_COMPONENT(PlayerConnector, NetComponent)

 public:
  Synced<int> ConnectedID{this, -1};
  Synced<int> PlayerNetID{this, -1};
  float SpawnwDelay = 1;

  static void describeNet(NetOps<PlayerConnector>& n);

  void SendPlayerInfo();
  void RequestSpawn(int spawnpoint);
  void RequestSpawnWithTeam(uint8_t team, int spawnpoint);

  void CmdTellServerMyInfo(int id, std::string username, std::string team, std::string gamekey);
  void CmdRequestSpawnPlayer(vec3 position, int netID, std::string userid, std::string username, int characterindex,
                             std::string characterkey, int spawn);
  void CmdRequestSpawnWithTeam(vec3 position, int netID, std::string userid, std::string username,
                               int characterindex, std::string characterkey, uint8_t team, int spawn);
  void CmdRequestAuthorizedCharacter(std::string userID, int netID);

  void onStart() override;
  void onStartLocalPlayer() override;
  void onFrame() override;

 private:
  // In battle royale no character joins a running battle (the client spectates), and no
  // connection has two living characters.
  bool spawnAllowed(const NetConnection& conn) const;
  void spawnFor(vec3 position, int characterindex, const std::string& characterkey, uint8_t team, int spawn);
  double lastRequest_ = -1e9;
};

}  // namespace valkor
