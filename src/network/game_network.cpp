/*
 * Connects the network manager's server events to the building of a level. While the component
 * exists, the manager reports loaded scenes and joining players to it. A loaded scene other than
 * the lobby gets the match controller, and the host's own connection gets a character. Hosting,
 * serving and joining pass the transport on to the manager, together with the user's id and name
 * where there is a local user.
 */
#include "network/game_network.h"

#include "core/valkor.h"
#include "framework/character_system.h"
#include "match/game_manager.h"
#include "match/network_gameplay_manager.h"

namespace valkor {

void GameNetwork::onCreate() {
  // The callbacks below capture `this`, so the object has to survive the scene changes they
  // report.
  world().dontDestroyOnLoad(&object());
  NetworkManager& n = net();
  n.onServerSceneChanged = [this](const std::string& s) { OnServerSceneChanged(s); };
  n.onServerAddPlayer = [this](NetConnection& c) { OnServerAddPlayer(c); };
}

void GameNetwork::onDestroy() {
  // Clearing the callbacks keeps the manager from calling into a destroyed component. With no
  // manager left there is nothing to clear.
  if (NetworkManager* n = NetworkManager::find(world())) {
    n->onServerSceneChanged = nullptr;
    n->onServerAddPlayer = nullptr;
  }
}

bool GameNetwork::HostGame(const std::string& scene, std::unique_ptr<Transport> listener) {
  // Without a game manager the host still starts, with an empty id and name.
  GameManager* gm = Valkor::get().gameManager.get();
  std::string id = gm ? gm->UserID : std::string();
  std::string name = gm ? gm->UserName : std::string();
  return net().startHost(std::move(listener), scene, id, name);
}

bool GameNetwork::StartServer(const std::string& scene, std::unique_ptr<Transport> listener) {
  IsDedicatedServer = true;
  return net().startServer(std::move(listener), scene);
}

bool GameNetwork::JoinGame(std::unique_ptr<Transport> toServer) {
  GameManager* gm = Valkor::get().gameManager.get();
  return net().startClient(std::move(toServer), gm ? gm->UserID : "", gm ? gm->UserName : "");
}

void GameNetwork::Disconnect() { net().stop(); }

SceneObject* GameNetwork::RequestSpawnObject(const SceneObject* templ, vec3 position, quat rotation) {
  NetworkManager& n = net();
  if (!templ || !n.isServer()) return nullptr;
  SceneObject* o = world().instantiate(*templ, position, rotation);
  // An object the manager refuses would exist on the server alone, so it is destroyed again and
  // the caller gets null.
  if (!n.spawn(o)) {
    world().destroy(o);
    return nullptr;
  }
  return o;
}

void GameNetwork::OnServerSceneChanged(const std::string& scene) {
  if (scene == LobbyScene) return;
  // A match controller that already exists is kept; a second one is not spawned beside it.
  if (NetworkGamePlay && !Valkor::get().NetworkGameplay) {
    world().log().info("Setup gameplay :: " + NetworkGamePlay->name);
    RequestSpawnObject(NetworkGamePlay.get(), vec3::zero(), quat::identity());
  }
}

void GameNetwork::OnServerAddPlayer(NetConnection& conn) {
  if (world().activeScene() == LobbyScene) return;
  // The host's own player is placed directly at the first spawn point; remote clients watch.
  if (!conn.isLocal || !PlayerPrefab) return;
  vec3 at = vec3::zero();
  if (SceneObject* spawn = world().findWithTag("Respawn")) at = spawn->transform.position();
  SceneObject* o = world().instantiate(*PlayerPrefab, at, quat::identity());
  // The identity is filled in before spawn, so it is in place when the networking layer takes the
  // object over.
  if (auto* c = o->getComponent<CharacterSystem>()) {
    c->NetID = conn.connectionId;
    c->UserID = conn.userId;
    c->UserName = conn.userName;
  }
  net().spawn(o, &conn);
  net().addPlayerForConnection(conn, o);
}

}  // namespace valkor
