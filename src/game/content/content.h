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
  std::vector<PanelData> panels;
  std::vector<std::string> texts;
  std::vector<std::pair<std::string, bool>> objects;
};

// A playable level: its scene and match controller template. `teamChoice` puts the deathmatch
// team choice in the scene.
struct LevelData {
  std::string name;
  std::string detail;
  std::string scene;
  std::string controller;
  int type = 0;  // LevelType: 0 battle royale, 1 sandbox, 2 custom
  bool teamChoice = false;
};

struct ContentData {
  MapData map;
  std::vector<LevelData> levels;  // by level index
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
constexpr const char* kLobbyPlayerTemplate = "LobbyPlayer";
constexpr const char* kTdmTemplate = "TDMGamePlay";
constexpr const char* kSandboxTemplate = "SandboxGamePlay";
// The first level after the six battle-royale presets: team deathmatch, deathmatch, sandbox.
constexpr int kTdmLevel = 6;
constexpr int kDmLevel = 7;
constexpr int kSandboxLevel = 8;

// The levels when data/ lists none: the six presets on the battle scene, then the three modes.
std::vector<LevelData> defaultLevels();

// "classic.easy" ... "rozi.difficult": the key of a mode-and-difficulty preset in the data files.
std::string presetKey(ModelState m);
// The match controller template of a preset.
std::string controllerTemplate(ModelState m);

// Reads and checks every file; false with `error` set when anything is wrong. levels.json is
// optional (defaultLevels() without it).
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
