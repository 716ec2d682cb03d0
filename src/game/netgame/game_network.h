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
class NetworkLobbyPlayer;

class GameNetwork : public Component {
  VALKOR_COMPONENT(GameNetwork, Component)

 public:
  std::vector<PlayerSpawnInfo> playerWaitingSpawn;
  Ref<SceneObject> NetworkGamePlay;  // the match controller template of the level being hosted
  Ref<SceneObject> PlayerConnectorTemplate;  // the first player object of every connection
  Ref<SceneObject> LobbyPlayerTemplate;     // the lobby entry of every remote connection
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

  // Hosting settings (the connection form edits them).
  std::string networkAddress = "127.0.0.1";
  int networkPort = 7777;
  std::string matchName;
  std::string hostNameFilter;
  std::string hostPassword;  // never logged
  int maxConnections = 32;
  // Makes the listening transport of a lobby hosted by level; when unset, ENet on
  // networkAddress:networkPort. Null with `error` set when it cannot listen.
  std::function<std::unique_ptr<Transport>(std::string& error)> listenerFactory;
  // Client: seconds in a lobby before its entry asks to be ready (negative: never).
  double ReadyAfter = 0;
  // Seconds of the forced start countdown.
  float StartCountdown = 3;

  void onCreate() override;
  void onDestroy() override;
  void onFrame() override;

  // Hosts `scene` over `listener` (the host is also the local player's client).
  bool HostGame(const std::string& scene, std::unique_ptr<Transport> listener);
  // Serves `scene` without a local player.
  bool StartServer(const std::string& scene, std::unique_ptr<Transport> listener);
  // Hosts the level at `levelindex` (nothing happens without such a level). A dedicated server
  // serves its lobby without a local player and the level's scene follows at StartServerGame; a
  // player's device (the menu) goes straight into the level, over MakeListener when the menu gave
  // one. Online hosting goes through the matchmaking service, which is not available here: it fails.
  bool HostGame(int levelindex, bool online);
  // Makes the level at `levelindex` the one the lobby starts; false (nothing changes) without it.
  bool SetHostedLevel(int levelindex);
  bool JoinGame(std::unique_ptr<Transport> toServer);
  bool JoinGame();
  // Stops hosting or the connection; a dedicated server's manager hears of it (OnDisconnect), a
  // player's device returns to the menu scene.
  void Disconnect();
  // Every remote connection leaves with `reason`, then hosting stops.
  void DisconnectAll(const std::string& reason);

  void AssignPlayersToSpawn(const std::vector<PlayerLobby>& players);

  // The lobby. StartServerGame loads the hosted level once every lobby entry is ready (false
  // otherwise, or outside the lobby); the countdown loads it after StartCountdown seconds whatever
  // the readiness.
  bool StartServerGame();
  void StartServerCountdown();
  bool IsInLobbyScene() const;
  std::vector<NetworkLobbyPlayer*> lobbyPlayers() const;
  const std::string& hostedScene() const { return hostedScene_; }
  // The online matchmaking service: a stand-in that reports it is unavailable.
  void StartMatchMaker();
  void StopMatchMaker();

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
  void OnServerLobbyPlayer(NetConnection& conn);
  void OnClientDisconnect(const std::string& reason);
  std::string hostedScene_;
  double countdownEnd_ = -1;  // real time the forced start loads the level, -1 none
};

}  // namespace valkor
