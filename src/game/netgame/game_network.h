#pragma once
// The game's network service on top of the networking layer: hosting and joining, spawning of
// objects on request, the set-up of a level when its scene has loaded on the host, and the
// spawning and authorisation of the players' characters.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "net/network_manager.h"
#include "game/core/enums.h"
#include "game/netgame/player_spawn_info.h"

namespace valkor {

class ItemData;

class GameNetwork : public Component {
  VALKOR_COMPONENT(GameNetwork, Component)

 public:
  std::vector<PlayerSpawnInfo> playerWaitingSpawn;
  Ref<SceneObject> NetworkGamePlay;  // the match controller template of the level being hosted
  Ref<SceneObject> PlayerConnectorTemplate;  // the first player object of every connection
  bool IsDedicatedServer = false;
  // A character's moves reach a client while it is this near the client's character, or while the
  // two damaged each other lately.
  float RelevantDistance = 150;
  static constexpr int kMaxConnections = 32;  // a hosted game's connections at most
  std::string LobbyScene = "lobby";
  // The menu's scene: leaving a network game returns there (when the world has it).
  std::string OfflineScene = "mainmenu";
  // How games started from the menu reach the network, given by the program (tests give in-memory
  // ones): the listener of a host (a single-player host opens no socket, a LAN host listens) and
  // the connection of a join. Unset, or answering null, that way of starting does nothing.
  std::function<std::unique_ptr<Transport>(ValkorGameType)> MakeListener;
  std::function<std::unique_ptr<Transport>()> MakeConnection;

  void onCreate() override;
  void onDestroy() override;

  // Hosts `scene` over `listener` (the host is also the local player's client).
  bool HostGame(const std::string& scene, std::unique_ptr<Transport> listener);
  // Serves `scene` without a local player.
  bool StartServer(const std::string& scene, std::unique_ptr<Transport> listener);
  bool JoinGame(std::unique_ptr<Transport> toServer);
  // The menu's forms: hosts level `levelindex` of the level manager (online through the
  // matchmaking service), or joins through MakeConnection. False when nothing was started.
  bool HostGame(int levelindex, bool online);
  bool JoinGame();
  // Ends hosting or the connection and returns to the menu scene.
  void Disconnect();

  void AssignPlayersToSpawn(const std::vector<PlayerLobby>& players);

  // Server: instantiates a template and spawns it on every client. Null when not the server.
  SceneObject* RequestSpawnObject(const SceneObject* templ, vec3 position, quat rotation);
  // Server: a world item of a definition holding `num` items tagged `numtag`, spawned on every
  // client with its stack in the initial state. Null when not the server.
  SceneObject* RequestSpawnItem(const ItemData* item, int numtag, int num, vec3 position, quat rotation);
  void RequestSpawnPlayer(vec3 position, int connectid, const std::string& userid, const std::string& username,
                          int characterindex, const std::string& characterkey, uint8_t team, int spawnpoint,
                          NetConnection& connection);
  void RequestSpawnPlayerObject(vec3 position, int connectid, const std::string& userid, const std::string& username,
                                int characterindex, const std::string& characterkey, uint8_t team, int spawnpoint);
  SceneObject* RequestAuthorizedCharacter(const std::string& userID, int connectID, NetConnection& connection);

  NetworkManager& net() const { return NetworkManager::of(world()); }

 private:
  void OnServerSceneChanged(const std::string& scene);
  void OnServerAddPlayer(NetConnection& conn);
  void OnServerDisconnect(NetConnection& conn);
  bool TransformRelevant(const NetConnection& conn, const SceneObject& object) const;
};

}  // namespace valkor
