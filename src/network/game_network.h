#pragma once
// The game's network service on top of the networking layer: hosting and joining, spawning of
// objects on request, and the set-up of a level when its scene has loaded on the host.

#include <memory>
#include <string>

#include "engine/engine.h"
#include "net/network_manager.h"

namespace valkor {

class GameNetwork : public Component {
  VALKOR_COMPONENT(GameNetwork, Component)

 public:
  Ref<SceneObject> NetworkGamePlay;  // the match controller template of the level being hosted
  Ref<SceneObject> PlayerPrefab;     // the character placed for the host's own player
  bool IsDedicatedServer = false;
  std::string LobbyScene = "lobby";

  void onCreate() override;
  void onDestroy() override;

  // Hosts `scene` over `listener` (the host is also the local player's client).
  bool HostGame(const std::string& scene, std::unique_ptr<Transport> listener);
  // Serves `scene` without a local player.
  bool StartServer(const std::string& scene, std::unique_ptr<Transport> listener);
  bool JoinGame(std::unique_ptr<Transport> toServer);
  void Disconnect();

  // Server: instantiates a template and spawns it on every client. Null when not the server.
  SceneObject* RequestSpawnObject(const SceneObject* templ, vec3 position, quat rotation);

  NetworkManager& net() const { return NetworkManager::of(world()); }

 private:
  void OnServerSceneChanged(const std::string& scene);
  void OnServerAddPlayer(NetConnection& conn);
};

}  // namespace valkor
