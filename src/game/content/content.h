#pragma once
// Builds the game's templates and scenes from the files in data/. Every file is checked as it is
// read; a missing or malformed file is a clear error and nothing is installed.

#include <string>
#include <vector>

#include "game/core/enums.h"
#include "engine/engine.h"
#include "game/match/dead_area.h"

namespace valkor {

struct AreaData {
  vec3 position{};
  vec3 size{1, 1, 1};
};

struct MapData {
  std::string name;
  float halfSize = 500;
  float groundHeight = 0;
  vec3 centreOfBattle{};
  std::vector<vec3> playerSpawns;
  bool hasAirplaneSpawner = false;
  vec3 airplaneSpawnerPosition{};
  float airplaneSpawnerRadius = 500;
  vec3 airplaneSpawnerOffset{};
  bool hasEnemySpawner = false;
  AreaData enemySpawner;
  std::vector<AreaData> enemyAreas;
  std::vector<AreaData> obstacles;
  std::string minimap;       // the map picture
  float minimapSize = 1000;  // world size the picture covers along x and z
};

struct BotData {
  std::string templateName;
  int hpMax = 120;
  std::string name;
  bool fighting = false;
};

struct WorldData {
  int planeSeats = 64;
  float planeSpeed = 20, ejectDistance = 500, flyDistance = 1000;
  float characterRadius = 0.4f, characterHeight = 2;
  float terminalFallSpeed = 25, timeReleaseParachute = 5, upForce = 10;
  float zoneHeight = 50;
};

struct PanelData {
  std::string name;
  bool lockMouse = false;
};

struct HudData {
  float screenWidth = 1280, screenHeight = 720;  // the reference screen the layout is made for
  std::string bannedWords;                       // the name filter's list, comma-separated
  std::vector<PanelData> panels;
  std::vector<std::string> texts;
  std::vector<std::pair<std::string, bool>> objects;
};

struct ContentData {
  MapData map;
  std::vector<BotData> bots;
  WorldData world;
  std::vector<std::vector<DeadArea>> zones;  // by ModelState value 0..5
  HudData hud;
};

namespace content {

constexpr const char* kLobbyScene = "lobby";
constexpr const char* kBattleScene = "battle";
constexpr const char* kPlayerTemplate = "PlayerCharacter";
constexpr const char* kConnectorTemplate = "PlayerConnector";
constexpr const char* kPlaneTemplate = "Airplane";

// "classic.easy" ... "rozi.difficult": the key of a mode-and-difficulty preset in the data files.
std::string presetKey(ModelState m);
// The match controller template of a preset.
std::string controllerTemplate(ModelState m);

// Reads and checks every file; false with `error` set when anything is wrong.
bool load(const std::string& dataDir, ContentData& out, std::string& error);
// Small content built in code, for tests, benchmarks and fuzzing: one spawn point, the centre at
// (10, 0, 20), two zone phases per preset (30 s + 10 s at radius 80, then 20 s + 10 s at radius 40
// with damage 5), the usual panels; no plane, no bots.
ContentData minimal();
// Registers the templates and scenes of `data` in the world.
void install(World& w, const ContentData& data);
// The objects that live for the whole run (settings, network service, SDK bridge, ad queue).
void createServices(World& w);

}  // namespace content
}  // namespace valkor
