#pragma once
// Builds the game's templates and scenes from the files in data/. Every file is checked as it is
// read; a missing or malformed file is a clear error and nothing is installed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/enums.h"
#include "engine/engine.h"
#include "game/match/dead_area.h"
#include "game/frontend/gui_character_preset.h"
#include "game/frontend/whell_item_data.h"
#include "game/sdk/startup_settings.h"
#include "game/frontend/whell_item_data.h"
#include "platform/json_record.h"

namespace valkor {

// A box in the world: where it is and its size on each axis (positive).
struct AreaData {
  vec3 position{};
  vec3 size{1, 1, 1};
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_REQUIRED(size, record::above(0)))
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

// An item and a count, as the character templates' starter items name them.
struct StarterData {
  std::string item;  // item key
  int num = 1;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(item, record::nonEmpty()), VALKOR_OPTIONAL(num, record::atLeast(1)))
};

struct ItemSetData {
  std::vector<std::string> items;  // item keys
  bool randomEquipOne = true;
  float nextTime = 60;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED_AS("Items", items), VALKOR_OPTIONAL_AS("RandomEquipOne", randomEquipOne),
                        VALKOR_OPTIONAL_AS("NextTime", nextTime, record::atLeast(0)))
};

// A bot's fighting settings for one difficulty of the battle-royale presets.
struct BotCombatData {
  float accuracy = 0.5f;
  float updateRate = 8;
  float distanceAttack = 300;
  float distanceKill = 10;
  float distanceMoveTo = 60;
  float sprayTimeMax = 10;
  float attackDelay = 0.5f;
  float combatTime = 10;
  float turnSpeed = 10;
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL_AS("Accuracy", accuracy, record::between(0, 1)),
                        VALKOR_OPTIONAL_AS("AIUpdateRate", updateRate, record::above(0)),
                        VALKOR_OPTIONAL_AS("DistanceAttack", distanceAttack, record::atLeast(0)),
                        VALKOR_OPTIONAL_AS("DistanceKill", distanceKill, record::atLeast(0)),
                        // Nearer than the weapons' ranges, targets would be dropped before a fight.
                        VALKOR_OPTIONAL_AS("DistanceMoveTo", distanceMoveTo, record::atLeast(60)),
                        VALKOR_OPTIONAL_AS("SprayTimeMax", sprayTimeMax, record::atLeast(1)),
                        VALKOR_OPTIONAL_AS("AttackDelay", attackDelay, record::atLeast(0)),
                        VALKOR_OPTIONAL_AS("CombatTime", combatTime, record::atLeast(1)),
                        VALKOR_OPTIONAL_AS("TurnSpeed", turnSpeed, record::above(0)))
};

struct BotData {
  std::string templateName;
  int hpMax = 120;
  std::string name;
  bool fighting = false;
  // By difficulty: easy, ordinary, difficult (a shorter list repeats its last entry).
  std::vector<BotCombatData> levels;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED_AS("template", templateName, record::nonEmpty()),
                        VALKOR_REQUIRED_AS("HPmax", hpMax, record::between(1, 255)),
                        VALKOR_OPTIONAL_AS("Name", name), VALKOR_OPTIONAL_AS("Fighting", fighting),
                        VALKOR_OPTIONAL_AS("Levels", levels))
  // 100 marks the player's character (difficulty cap, Rozi Riverez targets).
  std::string recordCheck() const { return hpMax == 100 ? "HPmax 100 is the player's" : ""; }
};

// What a bot template carries of items, read from its entry in the bot file.
struct BotItemsData {
  std::vector<StarterData> starterItems;
  std::vector<ItemSetData> itemSets;
  std::string loot;  // a loot table of the item data, or none
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL_AS("StarterItems", starterItems), VALKOR_OPTIONAL_AS("ItemSets", itemSets),
                        VALKOR_OPTIONAL_AS("Loot", loot))
};

// One item definition. Weapons have a first-person model; equipment a third-person one.
struct ItemDef {
  std::string key;  // stable; files name items by it
  std::string name;
  std::string description;
  int price = 0;
  bool stack = false;
  bool unique = false;
  bool savePreviousUse = false;
  int quantity = 1;  // of a world item of this kind
  int numTag = -1;
  std::string soundPickup;
  bool hasEquip = false;
  int equipType = 0;  // EquipType
  bool autoEquip = false;
  bool autoToggle = false;
  int armor = 0;
  bool hasWeapon = false;
  int usingType = 0;
  float distance = 100;
  bool infinityAmmo = false;
  int ammo = 30, ammoMax = 30, clipSize = 30;
  std::string ammoItem;  // key of the ammunition it uses
  int bulletNum = 1, spread = 20, damage = 10, maxPenetrate = 1;
  bool holdFire = true, hideWhenZoom = false;
  float fireRate = 0.09f, fovZoom = 65, spreadZoomMult = 1, reloadTime = 1.5f;
  vec2 kickPower{};
  // A thrown item (a grenade): its throw, and the explosion its projectile leaves after `fuse`.
  bool hasThrow = false;
  float throwFireRate = 1, throwForce = 15, fuse = 3;
  float blastRadius = 8, blastForce = 30;
  int blastDamage = 70;
  bool blastIgnoreTeam = false;
};

struct WorldItemData {
  std::string item;
  vec3 position{};
  int num = 1;
  int numTag = -1;
};

struct BoxData {
  vec3 position{};
  int hpMax = 50;
  float dropRate = 1;
  std::vector<std::string> items;
};

struct BreakableData {
  vec3 position{};
  int hpMax = 30;
  std::vector<std::pair<std::string, int>> drops;  // item key, number
};

struct LootData {
  float dropRate = 1;
  std::vector<std::string> items;
  std::vector<int> dropNum;
  vec3 offset{};
};

struct ItemsData {
  std::vector<ItemDef> items;  // append-only: the order gives the ids
  std::vector<WorldItemData> worldItems;
  std::vector<BoxData> boxes;
  std::vector<BreakableData> breakables;
  std::map<std::string, LootData> loot;
  std::vector<StarterData> playerStarterItems;
  std::map<std::string, BotItemsData> bots;  // by bot template name
  const BotItemsData* botItems(const std::string& templateName) const {
    auto it = bots.find(templateName);
    return it == bots.end() ? nullptr : &it->second;
  }
  const ItemDef* find(const std::string& key) const {
    for (auto& d : items)
      if (d.key == key) return &d;
    return nullptr;
  }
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
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(name), VALKOR_REQUIRED_AS("LockMouse", lockMouse))
};


struct HudData {
  float screenWidth = 1280, screenHeight = 720;  // the reference screen the layout is made for
  std::string bannedWords;                       // the name filter's list, comma-separated
  std::vector<PanelData> panels;
  std::vector<std::string> texts;
  std::vector<std::pair<std::string, bool>> objects;
  std::string reliveItem;  // the item key a revive gives the player; empty gives none
};

// The supply offers by item key (offers.json, optional: without it no offer has contents). Every
// bag shares one `items` list, indexed by the bag table; a key the items do not define is an empty
// slot.
struct OffersData {
  std::vector<std::string> bagItems;   // the bags' `items`, at least 11 for the large bag
  std::vector<int> supplyBags;         // bag ids of the supply choice panel, in order
  std::vector<int> carousel;           // bag ids of the carousel after landing, in order
  std::vector<int> bulletBags;         // bag ids the ammunition offer draws one of
  std::vector<std::string> airDropItems;  // the air-drop crate's contents; empty: random items
  int airDropItemNum = 3;
  std::vector<std::string> flyItems;  // the flying supply offer's prop, survival item and trap
  std::vector<std::string> bulletItems;  // the ammunition offer's bags' `items`; empty: bagItems
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(bagItems), VALKOR_OPTIONAL(supplyBags), VALKOR_OPTIONAL(carousel),
                        VALKOR_OPTIONAL(bulletBags), VALKOR_OPTIONAL(airDropItems),
                        VALKOR_OPTIONAL(airDropItemNum, record::between(0, 64)), VALKOR_OPTIONAL(flyItems),
                        VALKOR_OPTIONAL(bulletItems))
};

// One card of the character roster (roster.json, optional: without it the roster shows no cards).
// `acquired` says how the card's character is gained and must agree with the game's rule for its
// index: "owned" (0), "coins" (1-7, 13), "advertisement" (8-11), "wheel" (12, 14, 17), "calendar"
// (15, 16). `price` is the coin price of a coin card.
struct RosterCardData {
  int index = 0;
  std::string name;
  int price = 0;
  std::string acquired;
  std::string sprite;  // the picture of the popup presenting the character
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(index, record::between(0, 17)), VALKOR_REQUIRED(name, record::nonEmpty()),
                        VALKOR_OPTIONAL(price, record::between(0, 1000000000)), VALKOR_REQUIRED(acquired),
                        VALKOR_OPTIONAL(sprite))
  std::string recordCheck() const {
    static constexpr std::pair<CharacterAcquire, std::string_view> kWords[] = {
        {CharacterAcquire::Owned, "owned"},   {CharacterAcquire::Coins, "coins"},
        {CharacterAcquire::Advertisement, "advertisement"}, {CharacterAcquire::Wheel, "wheel"},
        {CharacterAcquire::Calendar, "calendar"}};
    for (const auto& [how, word] : kWords)
      if (how == acquireOf(index))
        return acquired == word ? "" : "card " + std::to_string(index) + " is acquired by \"" + std::string(word) +
                                           "\", not \"" + acquired + "\"";
    return "";
  }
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
  std::string icon;  // the menu list's picture
};

struct ContentData {
  MapData map;
  std::vector<LevelData> levels;  // by level index
  std::vector<BotData> bots;
  WorldData world;
  std::vector<std::vector<DeadArea>> zones;  // by ModelState value 0..5
  HudData hud;
  OffersData offers;
  ItemsData items;  // empty when the install has no items
  StartupSettings startup;  // compliance text, publishers, legal-text address, packaged pictures
  std::vector<PanelData> menuPanels;  // the named panels of the menu scene
  std::vector<RosterCardData> roster;  // the roster's cards, by index
  // The lucky wheel's prizes and motion; none (and the reason) when wheel.json could not be read,
  // and the wheel keeps its built-in settings.
  std::optional<WhellSettings> wheel;
  std::string wheelError;
};

namespace content {

constexpr const char* kLobbyScene = "lobby";
constexpr const char* kBattleScene = "battle";
constexpr const char* kMenuScene = "mainmenu";
// The first scene of a run: the loading screen, left by the bridge's start-up handshake.
constexpr const char* kLoadingScene = "loading";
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

// Reads and checks every file; false with `error` set when anything is wrong (the file and the
// field: "zones.json: presets["classic.easy"][2].Radius must be at least 0, not -5"), and `out`
// is left as it was. levels.json is optional (defaultLevels() without it).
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
