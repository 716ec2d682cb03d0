/*
 * Takes a game from hosting or joining, through the lobby and the level, to its end, mostly by
 * answering callbacks of the network layer. Hosting by index first records the level's scene and
 * match controller template, then opens a listener and starts either the lobby (dedicated server)
 * or the level itself (player's device). Once a level scene has loaded on the server, the
 * controller is spawned first and the waiting characters after it, so AssignPlayersToSpawn has to
 * run before the hosting call. The recorded scene and the countdown stamp are shared by both lobby
 * starts, the ready one and the forced one.
 */
#include "game/netgame/game_network.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/character_system.h"
#include "game/character/damage_exchanges.h"
#include "game/match/players_manager.h"
#include "game/core/game_manager.h"
#include "game/items/item_data.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/main_menu_manager.h"
#include "game/netgame/match_maker.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/network_lobby_player.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/server_log.h"
#include "net/enet_transport.h"

namespace valkor {

void GameNetwork::onCreate() {
  world().dontDestroyOnLoad(&object());
  NetworkManager& n = net();
  // The callbacks capture this component, so onDestroy has to clear them; otherwise the network
  // layer would call into a destroyed object.
  n.onServerSceneChanged = [this](const std::string& s) { OnServerSceneChanged(s); };
  n.onServerAddPlayer = [this](NetConnection& c) { OnServerAddPlayer(c); };
  n.onServerDisconnect = [this](NetConnection& c) { OnServerDisconnect(c); };
  n.transformRelevant = [this](const NetConnection& c, const SceneObject& o) { return TransformRelevant(c, o); };
  n.onClientDisconnect = [this](const std::string& reason) { OnClientDisconnect(reason); };
}

bool GameNetwork::TransformRelevant(const NetConnection& conn, const SceneObject& o) const {
  const SceneObject* player = conn.playerObject.get();
  // Without a character of its own the client's view is not known here: it hears of everything.
  if (!player) return true;
  // The client moves its own character; the server's copy has nothing to tell it.
  if (player == &o) return false;
  vec3 d = o.transform.position() - player->transform.position();
  // Squared lengths are compared, which spares a square root. With RelevantDistance 150 the limit
  // is 22500: an object 90 away on one axis and 120 on another gives 8100 + 14400 = 22500 and
  // still counts as near.
  if (d.sqrMagnitude() <= RelevantDistance * RelevantDistance) return true;
  // Beyond the distance only a pair of characters can still be relevant, for instance two that hit
  // each other from 300 away. An object without a CharacterSystem ends here as not relevant.
  auto* mine = player->getComponent<CharacterSystem>();
  auto* other = o.getComponent<CharacterSystem>();
  return mine && other &&
         DamageExchanges::of(world()).between(mine->NetID, *player, other->NetID, o, world().time().time);
}

void GameNetwork::onDestroy() {
  // find can answer null where net() has to give a reference, so this also works when the manager
  // is already gone.
  if (NetworkManager* n = NetworkManager::find(world())) {
    n->onServerSceneChanged = nullptr;
    n->onServerAddPlayer = nullptr;
    n->onServerDisconnect = nullptr;
    n->transformRelevant = nullptr;
    n->onClientDisconnect = nullptr;
  }
}

// Without a GameManager the host still starts, with an empty user id and name.
bool GameNetwork::HostGame(const std::string& scene, std::unique_ptr<Transport> listener) {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  return net().startHost(std::move(listener), scene, gm ? gm->UserID : "", gm ? gm->UserName : "");
}

bool GameNetwork::StartServer(const std::string& scene, std::unique_ptr<Transport> listener) {
  // Disconnect and the indexed HostGame branch on this flag: it selects the lobby as the first
  // scene and keeps the process from returning to the menu scene.
  IsDedicatedServer = true;
  return net().startServer(std::move(listener), scene);
}

bool GameNetwork::JoinGame(std::unique_ptr<Transport> toServer) {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  return net().startClient(std::move(toServer), gm ? gm->UserID : "", gm ? gm->UserName : "");
}

void GameNetwork::Disconnect() {
  // Read before the stop, which ends the activity. The dedicated manager then hears only of a
  // session that was really running, not of a Disconnect on an idle network.
  bool wasActive = net().active();
  net().stop();
  // A countdown left running would fire in the next lobby hosted by this object and start its
  // level early.
  countdownEnd_ = -1;
  if (wasActive)
    if (DedicatedManager* d = Valkor::of(world()).dedicatedManager.get()) d->OnDisconnect();
  // A player's device goes back to its menu; a dedicated server hosts again from its own cycle.
  if (!IsDedicatedServer && world().hasScene(OfflineScene)) world().loadScene(OfflineScene);
}

void GameNetwork::DisconnectAll(const std::string& reason) {
  NetworkManager& n = net();
  if (n.isServer()) {
    // The ids are collected first so that dropping a connection cannot disturb the list being
    // walked. The host's own local connection is left out; it ends with the Disconnect below.
    std::vector<int> ids;
    for (NetConnection* c : n.connections())
      if (!c->isLocal) ids.push_back(c->connectionId);
    for (int id : ids) n.disconnect(id, reason);
  }
  Disconnect();
}

bool GameNetwork::SetHostedLevel(int levelindex) {
  LevelManager* levels = Valkor::of(world()).levelManager.get();
  const LevelPreset* level = levels ? levels->GetLevel(levelindex) : nullptr;
  // The level is checked before anything is stored, so a bad index leaves the previously hosted
  // level in place.
  if (!level) {
    world().log().warning(fmt::format("no level {} to host", levelindex));
    return false;
  }
  ServerLog::write(world(), "Host Map :: " + level->LevelName);
  world().log().info("Host Map :: " + level->LevelName);
  // The direct host, StartServerGame and the countdown all load this scene; while it is empty the
  // two lobby starts refuse.
  hostedScene_ = level->SceneName;
  NetworkGamePlay = level->GamePlayObject;
  GameManager* gm = Valkor::of(world()).gameManager.get();
  // The battle-royale levels are the six presets, in the order of the mode-and-difficulty states.
  if (gm && level->Type == LevelType::BattleRoyale && levelindex < 6) gm->modelstate = static_cast<ModelState>(levelindex);
  // The template is asked, not a live controller, because the controller is spawned only after the
  // scene has loaded. OnServerSceneChanged reads the flag then. A level without a
  // NetworkGameplayManager on its template leaves the earlier value standing.
  if (gm)
    if (level->GamePlayObject)
      if (auto* c = level->GamePlayObject->getComponent<NetworkGameplayManager>()) gm->IsAutoSpawn = c->AutoSpawn;
  return true;
}

// A dedicated server hosts its lobby first and starts the level when the lobby is ready; a
// player's device (the menu's single player and LAN host) goes straight into the level.
bool GameNetwork::HostGame(int levelindex, bool online) {
  if (!SetHostedLevel(levelindex)) return false;
  // The match has to be created before a listener is opened, so a failure here leaves no port in
  // use.
  if (online) {
    MatchMaker& mm = MatchMaker::of(world());
    mm.StartMatchMaker();
    StartMatchMaker();
    LevelManager* levels = Valkor::of(world()).levelManager.get();
    const LevelPreset* level = levels ? levels->GetLevel(levelindex) : nullptr;
    if (!level || !mm.CreateMatch(world(), level->LevelName, kMaxConnections)) return false;
  }
  // The listener comes from the first source that is set: MakeListener, then listenerFactory, then
  // ENet on the configured address. A source that fails is not followed by the next one; hosting
  // ends with the error logged.
  std::string error;
  std::unique_ptr<Transport> listener;
  if (MakeListener) {
    MainMenuManager* menu = MainMenuManager::menu(world());
    listener = MakeListener(menu ? menu->StartType : ValkorGameType::Single);
    // MakeListener reports no reason of its own, so one is supplied for the log.
    if (!listener) error = "no network to host on";
  } else if (listenerFactory) {
    listener = listenerFactory(error);
  } else if (networkPort < 0 || networkPort > 65535) {
    error = fmt::format("the port {} lies outside 0-65535", networkPort);
  } else {
    Address at;
    at.host = networkAddress;
    // The range check above has to come before this cast, which keeps only 16 bits: 73313 would
    // silently become 7777.
    at.port = static_cast<uint16_t>(networkPort);
    // At least one connection is asked for. A negative count converted to size_t would otherwise
    // turn into a huge number.
    listener = enetListen(at, static_cast<size_t>(std::max(1, maxConnections)), error);
  }
  if (!listener) {
    world().log().error("cannot host: " + error);
    ServerLog::write(world(), "Cannot host: " + error);
    return false;
  }
  // In both cases the listener is moved away here and belongs to the network layer from now on.
  bool ok = IsDedicatedServer ? StartServer(LobbyScene, std::move(listener))
                              : HostGame(hostedScene_, std::move(listener));
  world().log().info(fmt::format("Host game Max {}", maxConnections));
  return ok;
}

bool GameNetwork::JoinGame() {
  std::unique_ptr<Transport> toServer = MakeConnection ? MakeConnection() : nullptr;
  if (!toServer) {
    world().log().warning("no network to join over");
    return false;
  }
  return JoinGame(std::move(toServer));
}

void GameNetwork::StartMatchMaker() {
  world().log().warning("online matchmaking is unavailable");
  ServerLog::write(world(), "Online matchmaking is unavailable");
}

void GameNetwork::StopMatchMaker() {}

// False on a client even while it stands in the lobby scene, so the lobby starts act only on the
// server.
bool GameNetwork::IsInLobbyScene() const { return net().isServer() && world().activeScene() == LobbyScene; }

std::vector<NetworkLobbyPlayer*> GameNetwork::lobbyPlayers() const {
  return world().findObjectsOfType<NetworkLobbyPlayer>();
}

// A single entry that is not ready refuses the start. With no entries the loop refuses nothing, so
// a minimum number of players is the caller's concern.
bool GameNetwork::StartServerGame() {
  if (!IsInLobbyScene() || hostedScene_.empty()) return false;
  for (NetworkLobbyPlayer* p : lobbyPlayers())
    if (!p->readyToBegin) return false;
  // The forced start is cancelled, since the level is being loaded already.
  countdownEnd_ = -1;
  net().serverChangeScene(hostedScene_);
  return true;
}

void GameNetwork::StartServerCountdown() {
  if (!IsInLobbyScene() || hostedScene_.empty()) return;
  // Real time is used, so a paused game clock does not hold the start back. The clamp keeps the
  // stamp out of the negative range that means no countdown: at 2 s a StartCountdown of -5 would
  // give -3 and never fire. Calling this again restarts the wait.
  countdownEnd_ = world().time().realtimeSinceStartup + std::max(0.f, StartCountdown);
}

void GameNetwork::onFrame() {
  if (countdownEnd_ < 0 || world().time().realtimeSinceStartup < countdownEnd_) return;
  // Cleared before the load so that the countdown fires once.
  countdownEnd_ = -1;
  // The lobby is checked again because it may have been left while the countdown ran.
  if (IsInLobbyScene()) net().serverChangeScene(hostedScene_);
}

// Replaces the list instead of adding to it, so players of an earlier match are not spawned again.
// Entries without a PlayerID are dropped.
void GameNetwork::AssignPlayersToSpawn(const std::vector<PlayerLobby>& players) {
  playerWaitingSpawn.clear();
  for (const PlayerLobby& p : players)
    if (!p.PlayerID.empty()) playerWaitingSpawn.push_back({p.PlayerID, p.playerName, p.CharacterIndex, p.playerTeam, ""});
}

SceneObject* GameNetwork::RequestSpawnObject(const SceneObject* templ, vec3 position, quat rotation) {
  NetworkManager& n = net();
  if (!templ || !n.isServer()) return nullptr;
  SceneObject* o = world().instantiate(*templ, position, rotation);
  // A copy that could not be spawned is destroyed, or the server would keep an object that no
  // client has.
  if (!n.spawn(o)) {
    world().destroy(o);
    return nullptr;
  }
  return o;
}

SceneObject* GameNetwork::RequestSpawnItem(const ItemData* item, int numtag, int num, vec3 position, quat rotation) {
  NetworkManager& n = net();
  if (!item || !n.isServer()) return nullptr;
  SceneObject* o = world().instantiate(item->object(), position, rotation);
  // The stack is set on the new copy, not on the definition passed in, so the component is fetched
  // from the instance.
  auto* d = o->getComponent<ItemData>();
  if (!d || !n.spawn(o)) {
    world().destroy(o);
    return nullptr;
  }
  d->SetupDrop(numtag, num);
  return o;
}

namespace {
// The spawned step: every copy places the character where it now stands.
void announceSpawned(SceneObject& o) {
  if (auto* c = o.getComponent<CharacterSystem>()) c->command(&CharacterSystem::CmdOnSpawned, o.transform.position());
}
}  // namespace

// Creates a character that no connection is given as its player object, as for the waiting list.
// The position is not used: InstantiatePlayer receives the spawn point instead.
void GameNetwork::RequestSpawnPlayerObject(vec3, int connectid, const std::string& userid, const std::string& username,
                                           int characterindex, const std::string& characterkey, uint8_t team,
                                           int spawnpoint) {
  SceneObject* o = PlayerManager::InstantiatePlayer(world(), connectid, userid, username, characterkey, characterindex, team,
                                                    spawnpoint);
  if (!o) return;
  net().spawn(o);
  if (auto* c = o->getComponent<CharacterSystem>()) c->command(&CharacterSystem::CmdGetAuthorized, connectid);
  announceSpawned(*o);
}

void GameNetwork::RequestSpawnPlayer(vec3, int connectid, const std::string& userid, const std::string& username,
                                     int characterindex, const std::string& characterkey, uint8_t team,
                                     int spawnpoint, NetConnection& connection) {
  SceneObject* o = PlayerManager::InstantiatePlayer(world(), connectid, userid, username, characterkey, characterindex, team,
                                                    spawnpoint);
  if (!o) return;
  if (auto* c = o->getComponent<CharacterSystem>()) c->command(&CharacterSystem::CmdGetAuthorized, connectid);
  // The character takes the connector's place as the player object of this connection.
  net().replacePlayerForConnection(connection, o);
  announceSpawned(*o);
  world().log().info(fmt::format("Spawn player Net ID{} info {} key {}", connectid, characterindex, characterkey));
}

// Gives a user the character that already exists for their id, as after a reconnect. Null means
// there is none to take over, so the caller can tell that a new one is needed.
SceneObject* GameNetwork::RequestAuthorizedCharacter(const std::string& userID, int connectID,
                                                     NetConnection& connection) {
  for (CharacterSystem* c : world().findObjectsOfType<CharacterSystem>()) {
    // Characters without a user id are passed over; otherwise a request with an empty id would
    // match the first of them.
    if (c->UserID->empty() || c->UserID.get() != userID) continue;
    // A character another live connection already plays is not handed over.
    NetConnection* owner = c->connectionToClient();
    // A character without an owner, or one this same connection already owns, goes on to be
    // authorised.
    if (owner && owner != &connection) continue;
    c->command(&CharacterSystem::CmdGetAuthorized, connectID);
    net().replacePlayerForConnection(connection, &c->object());
    world().log().info("Player Authorized " + std::to_string(connectID));
    return &c->object();
  }
  return nullptr;
}

void GameNetwork::OnServerSceneChanged(const std::string& scene) {
  if (scene == LobbyScene) return;
  // A controller that is already registered is kept, so a level does not get a second one.
  if (NetworkGamePlay && !Valkor::of(world()).NetworkGameplay) {
    world().log().info("Setup gameplay :: " + NetworkGamePlay->name);
    RequestSpawnObject(NetworkGamePlay.get(), vec3::zero(), quat::identity());
  }
  world().log().info(fmt::format("Server scene loaded, spawn all players object *{}", playerWaitingSpawn.size()));
  world().log().info(fmt::format("spawn all players object count = {}", playerWaitingSpawn.size()));
  GameManager* gm = Valkor::of(world()).gameManager.get();
  // With auto spawn off the waiting list is left alone here. The list is not emptied after
  // spawning; the next AssignPlayersToSpawn replaces it.
  if (gm && gm->IsAutoSpawn)
    for (const PlayerSpawnInfo& p : playerWaitingSpawn)
      RequestSpawnPlayerObject(vec3::zero(), 0, p.UserID, p.PlayerName, p.CharacterIndex, p.CharacterKey, p.PlayerTeam, 0);
}

// A client whose server went (closed cleanly with a reason, or lost) leaves the match with a notice
// instead of staying in a frozen copy of it.
void GameNetwork::OnClientDisconnect(const std::string& reason) {
  timeline(world(), "notice", quote(reason.empty() ? std::string("connection to the server lost") : reason));
  if (GameManager* gm = Valkor::of(world()).gameManager.get()) gm->IsPlaying = false;
}

void GameNetwork::OnServerLobbyPlayer(NetConnection& conn) {
  // The host's local connection gets no entry, so lobbyPlayers and the readiness check concern
  // remote players only.
  if (!LobbyPlayerTemplate || conn.isLocal) return;
  SceneObject* o = world().instantiate(*LobbyPlayerTemplate, vec3::zero(), quat::identity());
  auto* entry = o->getComponent<NetworkLobbyPlayer>();
  // The identity is taken from the connection and filled in before the object is handed to the
  // network layer as its player.
  entry->entry.PlayerID = conn.userId;
  entry->entry.playerName = conn.userName;
  entry->playerName = conn.userName;
  net().addPlayerForConnection(conn, o);
}

void GameNetwork::OnServerAddPlayer(NetConnection& conn) {
  if (world().activeScene() == LobbyScene) {
    OnServerLobbyPlayer(conn);
    return;
  }
  // The match hears of the connection before the checks below, so it is told even when no
  // connector is made.
  if (NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get()) match->onConnectionReady(conn);
  if (!PlayerConnectorTemplate) return;
  // A repeated call for the same connection must not create a second connector.
  for (PlayerConnector* c : world().findObjectsOfType<PlayerConnector>())
    if (c->ConnectedID == conn.connectionId) return;
  world().log().info(fmt::format("add player connector for {}", conn.connectionId));
  world().log().info(fmt::format("Game Network, add player {}", conn.connectionId));
  SceneObject* o = world().instantiate(*PlayerConnectorTemplate, vec3::zero(), quat::identity());
  // OnServerDisconnect finds the connector again by this id.
  o->getComponent<PlayerConnector>()->ConnectedID = conn.connectionId;
  net().addPlayerForConnection(conn, o);
}

void GameNetwork::OnServerDisconnect(NetConnection& conn) {
  // The player leaves the list; the layer destroys the player object.
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  // In the lobby there is no match and so no list; the connectors are still looked through.
  PlayersManager* list = match ? match->playersManager.get() : nullptr;
  for (PlayerConnector* c : world().findObjectsOfType<PlayerConnector>())
    if (c->ConnectedID == conn.connectionId) {
      // A PlayerNetID of -1 marks a connector with no player to remove from the list.
      if (list && c->PlayerNetID != -1) list->RemovePlayer(c->PlayerNetID);
      // The connection's player object may be the character by now, so the connector is destroyed
      // explicitly.
      world().destroy(&c->object());
    }
}

}  // namespace valkor
