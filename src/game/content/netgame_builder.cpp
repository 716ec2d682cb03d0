#include <fmt/format.h>

#include "game/content/builders.h"
#include "game/netgame/network_lobby_player.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/player_spawner.h"

namespace valkor::content {

void buildConnectorTemplate(World& w, Built&) {
  SceneObject* connector = w.createTemplate(kConnectorTemplate);
  connector->addComponent<NetIdentity>();
  connector->addComponent<PlayerConnector>();
}

void buildLobbyPlayerTemplate(World& w, Built&) {
  SceneObject* entry = w.createTemplate(kLobbyPlayerTemplate);
  entry->addComponent<NetIdentity>();
  entry->addComponent<NetworkLobbyPlayer>();
}

void addPlayerManager(World& w, const Built&) { w.createObject("PlayerManager")->addComponent<PlayerManager>(); }

void addPlayerSpawners(World& w, const Built& built) {
  const MapData& map = built.data.map;
  for (size_t i = 0; i < map.playerSpawns.size(); ++i) {
    SceneObject* s = w.createObject(fmt::format("PlayerSpawner{}", i));
    auto* spawner = s->addComponent<PlayerSpawner>();
    spawner->Index = static_cast<int>(i);
    spawner->vector3s = {map.playerSpawns[i]};
  }
}

}  // namespace valkor::content
