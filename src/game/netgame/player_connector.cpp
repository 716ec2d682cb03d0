/*
 * Links a fresh connection to its character. The owning client first sends its details, and the
 * server answers by setting the synced PlayerNetID; after that the client asks for a new character
 * or for the one it already has. The server handles a request with the identity held by the
 * connection and then destroys the connector, so a connector serves a single character request.
 */
#include "game/netgame/player_connector.h"

#include <fmt/format.h>

#include "engine/utf8.h"
#include "game/core/valkor.h"
#include "game/frontend/character_manager.h"
#include "game/character/character_system.h"
#include "game/match/players_manager.h"
#include "game/core/game_manager.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void PlayerConnector::describeNet(NetOps<PlayerConnector>& n) {
  n.sync(VALKOR_SYNCED(PlayerConnector, ConnectedID), 0);
  n.sync(VALKOR_SYNCED(PlayerConnector, PlayerNetID), 1);
  // Told once per connector: a repeat would rewrite the list that goes to every client.
  CallPolicy once = CallPolicy::Rare();
  once.validate = [](NetComponent& c, const NetConnection&) { return static_cast<PlayerConnector&>(c).PlayerNetID == -1; };
  n.command(VALKOR_CALL(PlayerConnector, CmdTellServerMyInfo), once);
  n.command(VALKOR_CALL(PlayerConnector, CmdRequestSpawnPlayer), CallPolicy::Rare());
  n.command(VALKOR_CALL(PlayerConnector, CmdRequestSpawnWithTeam), CallPolicy::Rare());
  n.command(VALKOR_CALL(PlayerConnector, CmdRequestAuthorizedCharacter), CallPolicy::Rare());
}

void PlayerConnector::onStart() {
  world().log().info(std::string("Spawn Player connecter server ") + (isServer() ? "True" : "False"));
}

void PlayerConnector::onStartLocalPlayer() { SendPlayerInfo(); }

void PlayerConnector::SendPlayerInfo() {
  // Also reached from outside the start of the local player, so it checks the client role itself
  // before sending a command.
  if (!isClient()) return;
  Valkor& v = Valkor::of(world());
  GameManager* gm = v.gameManager.get();
  command(&PlayerConnector::CmdTellServerMyInfo, static_cast<int>(netId()), gm ? gm->UserName : std::string(),
          gm ? gm->Team : std::string(), v.GameKeyVersion);
}

void PlayerConnector::RequestSpawn(int spawnpoint) {
  Valkor& v = Valkor::of(world());
  GameManager* gm = v.gameManager.get();
  CharacterManager* roster = v.characterManager.get();
  // The server's handler ignores the player id, user id and user name sent here and takes them
  // from its own state and the connection. Position, character index, character key and spawn
  // point are passed on. Without a roster the index falls back to 0.
  command(&PlayerConnector::CmdRequestSpawnPlayer, vec3::zero(), PlayerNetID.get(), gm ? gm->UserID : "",
          gm ? gm->UserName : "", roster ? roster->CharacterIndex : 0, gm ? gm->CharacterKey : "", spawnpoint);
}

void PlayerConnector::RequestSpawnWithTeam(uint8_t team, int spawnpoint) {
  Valkor& v = Valkor::of(world());
  GameManager* gm = v.gameManager.get();
  CharacterManager* roster = v.characterManager.get();
  command(&PlayerConnector::CmdRequestSpawnWithTeam, vec3::zero(), PlayerNetID.get(), gm ? gm->UserID : "",
          gm ? gm->UserName : "", roster ? roster->CharacterIndex : 0, gm ? gm->CharacterKey : "", team, spawnpoint);
}

// Identity comes from the connection: the player's id is this connector's own network id and the
// name the one the connection gave at its handshake, whatever the arguments say.
// Battle royale has no teams: the client's team argument is not recorded there.
void PlayerConnector::CmdTellServerMyInfo(int id, std::string username, std::string team, std::string) {
  // -1 means the details have not been told yet. This repeats the policy's test inside the
  // handler, so the list is written once however the method is reached.
  if (PlayerNetID != -1) return;
  NetConnection* conn = connectionToClient();
  int playerId = static_cast<int>(netId());
  // The name argument survives only when there is no connection to take one from.
  if (conn) username = conn->userName;
  PlayerNetID = playerId;
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  if (dynamic_cast<BattleRoyaleGamePlay*>(match)) team.clear();
  // The player list belongs to the running match; without a match the id is still set, but nothing
  // is listed.
  if (match && match->playersManager) match->playersManager->UpdatePlayerInfo(playerId, username, team);
  world().log().info("NetID " + std::to_string(commandSender() ? playerId : id) + " has connect to the server");
}

// Common end of both spawn commands, run on the server. The spawn needs a connection, the network
// object and permission from spawnAllowed.
void PlayerConnector::spawnFor(vec3 position, int characterindex, const std::string& characterkey, uint8_t team,
                               int spawn) {
  NetConnection* conn = connectionToClient();
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  if (conn && net && spawnAllowed(*conn))
    net->RequestSpawnPlayer(position, PlayerNetID, conn->userId, conn->userName, characterindex, characterkey, team,
                            spawn, *conn);
  // Destroyed in every case, also after a refusal, so a refused client cannot ask again through
  // this connector.
  world().destroy(&object());
}

bool PlayerConnector::spawnAllowed(const NetConnection& conn) const {
  const char* why = nullptr;
  auto* br = dynamic_cast<BattleRoyaleGamePlay*>(Valkor::of(world()).NetworkGameplay.get());
  if (br && br->IsBattleStart) why = "the battle has started";
  // Only living characters count, so a dead one does not keep its connection from getting another.
  // When the battle has started as well, this reason replaces the first in the log.
  for (CharacterSystem* c : world().findObjectsOfType<CharacterSystem>())
    if (c->IsAlive && c->connectionToClient() == &conn) why = "it has a living character";
  if (!why) return true;
  world().log().warning(fmt::format("refused a character for connection {}: {}", conn.connectionId, why));
  return false;
}

void PlayerConnector::CmdRequestSpawnPlayer(vec3 position, int, std::string, std::string, int characterindex,
                                            std::string characterkey, int spawn) {
  // A request without a team is passed on as team 0.
  spawnFor(position, characterindex, characterkey, 0, spawn);
}

void PlayerConnector::CmdRequestSpawnWithTeam(vec3 position, int, std::string, std::string, int characterindex,
                                              std::string characterkey, uint8_t team, int spawn) {
  spawnFor(position, characterindex, characterkey, team, spawn);
}

void PlayerConnector::CmdRequestAuthorizedCharacter(std::string userID, int netID) {
  world().log().info("CmdRequestAuthorizedCharacter !!!!!");
  // The id sent by the client is only logged, and as outside text it goes through utf8::printable
  // first. The request below uses the connection's own user id and the synced PlayerNetID.
  world().log().info("Request Authorized Character " + utf8::printable(userID) + " : " + std::to_string(netID));
  NetConnection* conn = connectionToClient();
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  if (conn && net) net->RequestAuthorizedCharacter(conn->userId, PlayerNetID, *conn);
  world().destroy(&object());
}

void PlayerConnector::onFrame() {
  // The owner waits until the server's PlayerNetID has arrived, since the steps below store it and
  // send it.
  if (!isLocalPlayer() || PlayerNetID == -1) return;
  Valkor& v = Valkor::of(world());
  if (GameManager* gm = v.gameManager.get()) gm->PlayerNetID = PlayerNetID;
  GameNetwork* net = v.gameNetwork.get();
  // A dedicated server's own connector stops here and asks for no character.
  if (isServer() && net && net->IsDedicatedServer) return;
  NetworkGameplayManager* match = v.NetworkGameplay.get();
  PlayerManager* pm = v.playerManager.get();
  // This automatic request is for a character already in the world. With no PlayingCharacter
  // nothing is sent, and a new one has to come through RequestSpawn or RequestSpawnWithTeam.
  if (!match || !match->AutoSpawn || !pm || !pm->PlayingCharacter) return;
  // Asked again once a second until the server has handled it and the connector is gone: a
  // request per frame would flood the server while the answer is on its way.
  double now = world().time().realtimeSinceStartup;
  // lastRequest_ starts far in the past, so the first request goes out at once.
  if (now - lastRequest_ < 1.0) return;
  lastRequest_ = now;
  GameManager* gm = v.gameManager.get();
  command(&PlayerConnector::CmdRequestAuthorizedCharacter, gm ? gm->UserID : std::string(), PlayerNetID.get());
  // Sent along with each request, not on the server's answer, so the character can receive it more
  // than once.
  pm->PlayingCharacter->sendMessage("OnPlayerAuthorized");
}

}  // namespace valkor
