#include "game/content/content.h"

#include <map>
#include <optional>

#include <fmt/format.h>

#include "game/content/builders.h"
#include "game/core/game_manager.h"
#include "game/frontend/character_manager.h"
#include "game/frontend/player_save.h"
#include "game/netgame/game_network.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor::content {

namespace {

const char* const kPresetKeys[6] = {"classic.easy", "classic.ordinary", "classic.difficult",
                                    "rozi.easy",    "rozi.ordinary",    "rozi.difficult"};

// The data files as they are written; load() turns them into ContentData.

// map.json
struct AirplaneSpawnerRecord {
  vec3 position{};
  float radius = 500;
  vec3 offset{};
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_REQUIRED(radius, record::above(0)),
                        VALKOR_REQUIRED(offset))
};

struct EnemySpawnerRecord {
  vec3 position{};
  vec3 size{1, 1, 1};
  std::vector<AreaData> areas;  // the sub-spawners
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_REQUIRED(size, record::above(0)),
                        VALKOR_OPTIONAL(areas))
};

struct MapFile {
  std::string name;
  float halfSize = 500;
  vec3 centreOfBattle{};
  std::vector<vec3> playerSpawns;
  float groundHeight = 0;
  std::optional<AirplaneSpawnerRecord> airplaneSpawner;
  std::optional<EnemySpawnerRecord> enemySpawner;
  std::vector<AreaData> obstacles;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(name), VALKOR_REQUIRED(halfSize, record::above(0)),
                        VALKOR_REQUIRED(centreOfBattle),
                        VALKOR_REQUIRED(playerSpawns, record::nonEmpty()),
                        VALKOR_OPTIONAL(groundHeight), VALKOR_OPTIONAL(airplaneSpawner),
                        VALKOR_OPTIONAL(enemySpawner), VALKOR_OPTIONAL(obstacles))
};

// bots.json
struct BotsFile {
  std::vector<BotData> bots;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(bots, record::nonEmpty()))
};

// world.json
struct PlaneRecord {
  int seats = 64;
  float speed = 20, ejectDistance = 500, flyDistance = 1000;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(seats, record::between(1, 256)),
                        VALKOR_REQUIRED(speed, record::above(0)), VALKOR_REQUIRED(ejectDistance),
                        VALKOR_REQUIRED(flyDistance))
  // Everyone is thrown out before the plane leaves.
  std::string recordCheck() const {
    return flyDistance >= ejectDistance ? "" : "flyDistance must be at least ejectDistance";
  }
};

struct CharacterRecord {
  float radius = 0.4f, height = 2, terminalFallSpeed = 25, timeReleaseParachute = 5, upForce = 10;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(radius, record::above(0)),
                        VALKOR_REQUIRED(height, record::above(0)),
                        VALKOR_REQUIRED(terminalFallSpeed, record::above(0)),
                        VALKOR_REQUIRED(timeReleaseParachute), VALKOR_REQUIRED(upForce))
};

struct ZoneRecord {
  float height = 50;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(height))
};

struct WorldFile {
  PlaneRecord plane;
  CharacterRecord character;
  ZoneRecord zone;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(plane), VALKOR_REQUIRED(character), VALKOR_REQUIRED(zone))
};

// zones.json
struct PhaseRecord {
  float Time = 0, EscapeTime = 0, Radius = 0;
  uint8_t Damage = 0;
  bool AirDrop = false;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(Time, record::atLeast(0)),
                        VALKOR_REQUIRED(EscapeTime, record::atLeast(0)),
                        VALKOR_REQUIRED(Radius, record::atLeast(0)),
                        VALKOR_REQUIRED(Damage, record::between(0, 255)), VALKOR_REQUIRED(AirDrop))
};

struct ZonesFile {
  std::map<std::string, std::vector<PhaseRecord>> presets;  // by presetKey()
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(presets))
  // Every preset is there, with at least two phases, and no phase grows the zone.
  std::string recordCheck() const {
    for (const char* key : kPresetKeys) {
      auto it = presets.find(key);
      if (it == presets.end()) return fmt::format("preset {} is missing", key);
      const auto& phases = it->second;
      if (phases.size() < 2) return fmt::format("preset {}: a zone needs at least two phases", key);
      for (size_t i = 1; i < phases.size(); ++i)
        if (phases[i].Radius > phases[i - 1].Radius)
          return fmt::format("preset {}: phase {} grows the zone", key, i);
    }
    return {};
  }
};

// hud.json
struct HudObjectRecord {
  std::string name;
  bool active = false;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(name), VALKOR_REQUIRED(active))
};

struct HudFile {
  std::vector<PanelData> panels;
  std::vector<std::string> texts;
  std::vector<HudObjectRecord> objects;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(panels), VALKOR_REQUIRED(texts), VALKOR_REQUIRED(objects))
};

}  // namespace

std::string presetKey(ModelState m) {
  int i = static_cast<int>(m);
  return i >= 0 && i < 6 ? kPresetKeys[i] : "classic.easy";
}

std::string controllerTemplate(ModelState m) { return "BattleRoyaleGamePlay." + presetKey(m); }

bool load(const std::string& dataDir, ContentData& out, std::string& error) {
  auto map = recordFromFile<MapFile>(dataDir + "/map.json", &error);
  if (!map) return false;
  auto bots = recordFromFile<BotsFile>(dataDir + "/bots.json", &error);
  if (!bots) return false;
  auto world = recordFromFile<WorldFile>(dataDir + "/world.json", &error);
  if (!world) return false;
  auto zones = recordFromFile<ZonesFile>(dataDir + "/zones.json", &error);
  if (!zones) return false;
  auto hud = recordFromFile<HudFile>(dataDir + "/hud.json", &error);
  if (!hud) return false;

  ContentData d;
  d.map.name = map->name;
  d.map.halfSize = map->halfSize;
  d.map.groundHeight = map->groundHeight;
  d.map.centreOfBattle = map->centreOfBattle;
  d.map.playerSpawns = map->playerSpawns;
  if (const auto& a = map->airplaneSpawner) {
    d.map.hasAirplaneSpawner = true;
    d.map.airplaneSpawnerPosition = a->position;
    d.map.airplaneSpawnerRadius = a->radius;
    d.map.airplaneSpawnerOffset = a->offset;
  }
  if (const auto& e = map->enemySpawner) {
    d.map.hasEnemySpawner = true;
    d.map.enemySpawner = {e->position, e->size};
    d.map.enemyAreas = e->areas;
  }
  d.map.obstacles = map->obstacles;

  d.bots = bots->bots;

  d.world.planeSeats = world->plane.seats;
  d.world.planeSpeed = world->plane.speed;
  d.world.ejectDistance = world->plane.ejectDistance;
  d.world.flyDistance = world->plane.flyDistance;
  d.world.characterRadius = world->character.radius;
  d.world.characterHeight = world->character.height;
  d.world.terminalFallSpeed = world->character.terminalFallSpeed;
  d.world.timeReleaseParachute = world->character.timeReleaseParachute;
  d.world.upForce = world->character.upForce;
  d.world.zoneHeight = world->zone.height;

  for (const char* key : kPresetKeys) {
    std::vector<DeadArea> phases;
    for (const PhaseRecord& p : zones->presets.at(key))
      phases.push_back({p.Time, p.EscapeTime, p.Radius, p.Damage, p.AirDrop});
    d.zones.push_back(std::move(phases));
  }

  d.hud.panels = hud->panels;
  d.hud.texts = hud->texts;
  for (const HudObjectRecord& o : hud->objects) d.hud.objects.emplace_back(o.name, o.active);

  out = std::move(d);
  return true;
}

ContentData minimal() {
  ContentData d;
  d.map.name = "test";
  d.map.halfSize = 100;
  d.map.centreOfBattle = {10, 0, 20};
  d.map.playerSpawns = {{1, 0, 2}};
  for (int m = 0; m < 6; ++m) {
    DeadArea a0;
    a0.Time = 30;
    a0.EscapeTime = 10;
    a0.Radius = 80;
    DeadArea a1;
    a1.Time = 20;
    a1.EscapeTime = 10;
    a1.Radius = 40;
    a1.Damage = 5;
    d.zones.push_back({a0, a1});
  }
  for (const char* p : {"InGameMenu", "Map", "Inventory", "InventoryTrade", "Scoreboard", "Win", "Lose"})
    d.hud.panels.push_back({p, false});
  d.hud.texts = {"AliveText", "CountdownText", "BroadcastText", "infoText", "AmmoText", "textFPS"};
  for (const char* o : {"Canvas", "MiniMap", "packageBtn", "MoveBtn", "allButtons", "fireBtn", "outPlanebtn",
                        "allButtonsTip", "luckgift", "weaponAD", "gifttip", "bulletPanel"})
    d.hud.objects.emplace_back(o, true);
  return d;
}

void install(World& w, const ContentData& data) {
  WorldScope scope(w);
  auto built = std::make_shared<Built>();
  built->data = data;
  for (const TemplateStep& step : kTemplateSteps) step.build(w, *built);
  w.registerScene(kLobbyScene, [built](World& world) {
    for (const SceneStep& step : kLobbySteps) step.build(world, *built);
  });
  w.registerScene(kBattleScene, [built](World& world) {
    for (const SceneStep& step : kBattleSteps) step.build(world, *built);
  });
}

void createServices(World& w) {
  WorldScope scope(w);
  auto batch = w.batch();
  auto service = [&w](const char* name) {
    SceneObject* o = w.createObject(name);
    w.dontDestroyOnLoad(o);
    return o;
  };
  service("GameManager")->addComponent<GameManager>();
  auto* net = service("GameNetwork")->addComponent<GameNetwork>();
  net->PlayerConnectorTemplate = w.findTemplate(kConnectorTemplate);
  auto* roster = service("CharacterManager")->addComponent<CharacterManager>();
  roster->CharacterPresets.push_back({w.findTemplate(kPlayerTemplate), "", "Player", ""});
  service("PlayerSave")->addComponent<PlayerSave>();
  service("UnityCallSDK")->addComponent<UnityCallSDK>();
  service("CallAdsMgr")->addComponent<CallAdsMgr>();
}

}  // namespace valkor::content
