#include <fmt/format.h>

#include "game/content/builders.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/player_spawner.h"

namespace valkor::content {

void buildConnectorTemplate(World& w, Built&) {
  SceneObject* connector = w.createTemplate(kConnectorTemplate);
  connector->addComponent<NetIdentity>();
  connector->addComponent<PlayerConnector>();
}

void addPlayerManager(World& w, const Built&) { w.createObject("PlayerManager")->addComponent<PlayerManager>(); }

void addLevelManager(World& w, const Built& built) {
  auto* levels = w.createObject("LevelManager")->addComponent<LevelManager>();
  LevelPreset level;
  level.LevelName = built.data.map.name;
  level.SceneName = kBattleScene;
  level.Minimap = built.data.map.minimap;
  level.MinimapSize = built.data.map.minimapSize;
  levels->LevelPresets.push_back(level);
  levels->currentLevel = kBattleScene;
}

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
