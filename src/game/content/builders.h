#pragma once
// The content builders: one file per game domain turns its part of the data into templates and
// scene objects. Each builder is a row of one of the tables below, so a newcomer adds a domain's
// content as a function in its builder file and a row here. The rows run in table order, which is
// also the creation order of the objects (the frame runs components in creation order, so the
// order is part of what a seeded match replays).

#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/content/content.h"

namespace valkor {
class ItemData;
struct LevelPreset;
}

namespace valkor::content {

// What the template steps made and the scene steps use. Shared by every scene built from the same
// install, so a scene load sees the data as it was installed.
struct Built {
  ContentData data;
  Ref<SceneObject> deadBody;
  Ref<SceneObject> plane;
  Ref<SceneObject> safeArea;
  Ref<SceneObject> deadArea;
  std::vector<Ref<SceneObject>> botTemplates;
  std::vector<Ref<ItemData>> itemList;  // the definitions, in list order
  std::map<std::string, Ref<ItemData>> itemsByKey;
  Ref<SceneObject> backpack;
  Ref<SceneObject> treasureBox;
  Ref<SceneObject> breakable;
  Ref<ItemData> item(const std::string& key) const {
    auto it = itemsByKey.find(key);
    return it == itemsByKey.end() ? Ref<ItemData>() : it->second;
  }
  Ref<SceneObject> freeCamera;
};

struct TemplateStep {
  const char* what;
  void (*build)(World& w, Built& built);
};

struct SceneStep {
  const char* what;
  void (*build)(World& w, const Built& built);
};

// What install() built for the world, for the run-long services; null before an install.
// A level of the data as the level manager holds it.
LevelPreset levelPreset(World& w, const LevelData& l);

// character_builder.cpp
void buildCharacterTemplates(World& w, Built& built);
// Parts every character template carries besides its character class (body, motor, parachute).
void addCharacterParts(World& w, SceneObject* c, const WorldData& wd);
void addSkyDriving(World& w, SceneObject* c, const WorldData& wd);
// Head, body and legs zones fed into the character's damage (after the character class is added).
void addHitZones(World& w, SceneObject* c, const WorldData& wd);
// The player's view: the camera rig (camera, item view, ray pointer), the view and the controller.
void addViewParts(World& w, SceneObject* c, Built& built);
void addSpectatorCamera(World& w, const Built& built);
// bots_builder.cpp
void buildBotTemplates(World& w, Built& built);
void addAIManager(World& w, const Built& built);
void addEnemySpawner(World& w, const Built& built);
// world_builder.cpp
void buildPlaneAndZoneTemplates(World& w, Built& built);
void addGroundAndObstacles(World& w, const Built& built);
// The bots' navigation mesh of the map's ground and obstacles (maps with a bot spawner only).
void addBotNavigation(World& w, const Built& built);
void addAirplaneSpawner(World& w, const Built& built);
// netgame_builder.cpp
void buildConnectorTemplate(World& w, Built& built);
void buildLobbyPlayerTemplate(World& w, Built& built);
void addPlayerManager(World& w, const Built& built);
// The level list with the one level of the shipped map, its minimap picture and world size.
void addPlayerSpawners(World& w, const Built& built);
// The menu scene's manager, its panels, the level list, the loading screen and the cover.
void addMainMenu(World& w, const Built& built);
// home_builder.cpp: the home page, the two calendars and the lucky wheel of the menu scene.
void addHomeScreen(World& w, const Built& built);
// match_builder.cpp
void buildControllerTemplates(World& w, Built& built);
void addValkorManager(World& w, const Built& built);
void addCentreOfBattle(World& w, const Built& built);
// items_builder.cpp
void buildItemTemplates(World& w, Built& built);
// The inventory, its attachment points and the player's droppers on a character template.
void addInventory(World& w, SceneObject* c, const Built& built, const std::vector<StarterData>& starters);
// A bot's timed item sets, its after-death loot and its weapon on the first-person point.
void addBotItems(World& w, SceneObject* bot, const Built& built, const std::string& templateName);
void addItemManager(World& w, const Built& built);
void addWorldLoot(World& w, const Built& built);
void addTeamChoice(World& w, const Built& built);
void addSpawnMenu(World& w, const Built& built);
// ui_builder.cpp
void addHud(World& w, const Built& built);
// The result screens on the panels "Win" and "Lose", the in-game menu's buttons on "InGameMenu".
void addEndScreens(World& w, SceneObject* hudRoot, const Built& built);
// Where the on-screen controls sit, in screen pixels of the default canvas (origin bottom left):
// pad button n's centre, the stick's centre and size.
constexpr vec2 kPadButtonAt(int n) { return {1200.f, 80.f + 75.f * static_cast<float>(n - 1)}; }
inline constexpr vec2 kJoystickAt{200, 200};
// The centre of the button for leaving the plane (shown while seated in it).
inline constexpr vec2 kOutPlaneButtonAt{640, 600};
inline constexpr float kJoystickSize = 240;
// The HUD's equipped-item shortcuts along the bottom edge: how many, and shortcut i's centre
// (0-based).
inline constexpr int kEquippedShortcuts = 5;
constexpr vec2 kEquippedShortcutAt(int i) { return {440.f + 80.f * static_cast<float>(i), 60.f}; }

// sdk_builder.cpp
// The start-up scene's loading screen.
void addLoadingScreen(World& w, const Built& built);
// hud_loot_builder.cpp
// The loot and inventory views: the ground marker and grid, the inventory and trade lists, the
// equipped column with its drags, the drag icon and the tooltips.
void addLootViews(World& w, const Built& built);
// Where they sit, in screen pixels of the default canvas (origin bottom left): a slot's size, the
// top left corners of the ground grid and of the inventory list, the top left corner of equipped
// slot n (1 to kEquippedSlots, the character's points in order without the hands and the
// first-person point).
inline constexpr float kItemSlotSize = 64;
inline constexpr vec2 kGroundGridAt{20, 660};
inline constexpr vec2 kInventoryGridAt{420, 660};
inline constexpr int kEquippedSlots = 8;
constexpr vec2 kEquippedSlotAt(int n) { return {900.f + 70.f * static_cast<float>((n - 1) % 2), 660.f - 70.f * static_cast<float>((n - 1) / 2)}; }

// roster_builder.cpp
// The character roster and shop: the cards of the panel "Roster", the creation screen, the
// character-creation component with its preview, and the wheel panel the wheel cards open.
void addRoster(World& w, const Built& built);

// offers_builder.cpp
// The air-drop crate the supply plane carries, with its contents.
void buildAirDropTemplate(World& w, Built& built);
// The supply offers: the bag entries of the supply panel and of the ammunition offer, the bag
// carousel and the air-package panel.
void addOffers(World& w, const Built& built);

inline constexpr TemplateStep kTemplateSteps[] = {
    {"items", buildItemTemplates},
    {"characters", buildCharacterTemplates},   {"bots", buildBotTemplates},
    {"plane and zones", buildPlaneAndZoneTemplates}, {"air drop", buildAirDropTemplate},
    {"connector", buildConnectorTemplate},
    {"lobby player", buildLobbyPlayerTemplate},   {"match controllers", buildControllerTemplates},
};

inline constexpr SceneStep kLobbySteps[] = {
    {"registry", addValkorManager},
};

inline constexpr SceneStep kMenuSteps[] = {
    {"registry", addValkorManager}, {"hud", addHud}, {"main menu", addMainMenu},
    {"home screen", addHomeScreen},
    // After the home screen: the roster reuses the wheel panel it built.
    {"roster", addRoster},
};

inline constexpr SceneStep kLoadingSteps[] = {
    {"loading screen", addLoadingScreen},
};

inline constexpr SceneStep kBattleSteps[] = {
    {"registry", addValkorManager},         {"item manager", addItemManager},
    {"player manager", addPlayerManager},
    {"bot manager", addAIManager},          {"hud", addHud},
    {"loot views", addLootViews},           {"offers", addOffers},
    {"ground and obstacles", addGroundAndObstacles}, {"bot navigation", addBotNavigation},
    {"plane spawner", addAirplaneSpawner},
    {"bot spawner", addEnemySpawner},       {"centre of battle", addCentreOfBattle},
    {"player spawners", addPlayerSpawners}, {"world loot", addWorldLoot},
    {"spectator camera", addSpectatorCamera},
};

// The team deathmatch, deathmatch and sandbox levels: the battle's scene without the plane, with
// the spawn menu. The deathmatch level adds the team choice (addTeamChoice) after these.
inline constexpr SceneStep kModeSteps[] = {
    {"registry", addValkorManager},         {"item manager", addItemManager},
    {"player manager", addPlayerManager},
    {"bot manager", addAIManager},          {"hud", addHud},
    {"ground and obstacles", addGroundAndObstacles}, {"bot navigation", addBotNavigation},
    {"bot spawner", addEnemySpawner},
    {"centre of battle", addCentreOfBattle}, {"player spawners", addPlayerSpawners},
    {"world loot", addWorldLoot},           {"spectator camera", addSpectatorCamera},
    {"spawn menu", addSpawnMenu},
};

}  // namespace valkor::content
