/*
 * Turns a directory of JSON files into ContentData and puts that content into a World. Each file
 * is first read into a record that mirrors its layout and checks its own ranges; load() then
 * copies the records into ContentData, checks the item keys that cross file borders, and hands the
 * result over only when everything passed. minimal() fills a small ContentData in code instead.
 * install() builds the templates at once and registers scenes that are built later from the same
 * shared Built. createServices() comes after install(), since it looks up those templates and the
 * levels kept in the world's state.
 */
#include "game/content/content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "game/content/builders.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/core/word_filter.h"
#include "game/frontend/character_manager.h"
#include "game/frontend/gui_character_preset.h"
#include "game/frontend/player_save.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"
#include "platform/http.h"
#include "game/netgame/level_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor::content {

namespace {

// The presets of the data files, in ModelState order: "classic.easy" ... "rozi.difficult".
std::vector<std::string> presetKeys() {
  // Follows the order of ModeRules::all(). load() appends the zone tables in this same order, so
  // the place of a table in ContentData::zones is the place of its rule in that list.
  std::vector<std::string> keys;
  for (const ModeRule& r : ModeRules::all()) keys.push_back(presetKey(r.state));
  return keys;
}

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
  // Taken over unchanged as enemyAreas, while position and size together become the one
  // enemySpawner area.
  std::vector<AreaData> areas;  // the sub-spawners
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_REQUIRED(size, record::above(0)),
                        VALKOR_OPTIONAL(areas))
};

struct MinimapRecord {
  std::string picture;
  float size = 1000;  // world size the picture covers along x and z
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(picture), VALKOR_REQUIRED(size, record::above(0)))
};

struct MapFile {
  std::optional<MinimapRecord> minimap;
  std::string name;
  float halfSize = 500;
  vec3 centreOfBattle{};
  std::vector<vec3> playerSpawns;
  float groundHeight = 0;
  // An optional tells a missing spawner from one with default values: load() sets
  // hasAirplaneSpawner or hasEnemySpawner only when the file has the entry.
  std::optional<AirplaneSpawnerRecord> airplaneSpawner;
  std::optional<EnemySpawnerRecord> enemySpawner;
  std::vector<AreaData> obstacles;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(name), VALKOR_REQUIRED(halfSize, record::above(0)),
                        VALKOR_REQUIRED(centreOfBattle),
                        VALKOR_REQUIRED(playerSpawns, record::nonEmpty()),
                        VALKOR_OPTIONAL(groundHeight), VALKOR_OPTIONAL(airplaneSpawner),
                        VALKOR_OPTIONAL(enemySpawner), VALKOR_OPTIONAL(obstacles), VALKOR_OPTIONAL(minimap))
};

// bots.json
struct BotsFile {
  std::vector<BotData> bots;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(bots, record::nonEmpty()))
};

// The same entries, for what each bot template carries of items.
struct BotItemsFile {
  // Read from the same bots.json as BotsFile. load() joins the two lists by position, so entry i
  // here has to describe the same bot as entry i there.
  std::vector<BotItemsData> bots;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(bots))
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
    // Equal distances pass. With the ejectDistance of 500, a flyDistance of 400 would end the
    // flight before the point where the last passengers are thrown out, and is refused.
    return flyDistance >= ejectDistance ? "" : "flyDistance must be at least ejectDistance";
  }
};

struct CharacterRecord {
  float radius = 0.4f, height = 2, terminalFallSpeed = 25, timeReleaseParachute = 5, upForce = 10;
  // These go to ItemsData::playerStarterItems, not to WorldData with the other character values,
  // so that checkItemReferences can test their keys along with the rest.
  std::vector<StarterData> StarterItems;  // the player's
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(radius, record::above(0)),
                        VALKOR_REQUIRED(height, record::above(0)),
                        VALKOR_REQUIRED(terminalFallSpeed, record::above(0)),
                        VALKOR_REQUIRED(timeReleaseParachute), VALKOR_REQUIRED(upForce),
                        VALKOR_OPTIONAL(StarterItems))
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
  // The range check on this field matches what a byte can hold; a value such as 256 has no room
  // here.
  uint8_t Damage = 0;
  bool AirDrop = false;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(Time, record::atLeast(0)),
                        VALKOR_REQUIRED(EscapeTime, record::atLeast(0)),
                        VALKOR_REQUIRED(Radius, record::atLeast(0)),
                        VALKOR_REQUIRED(Damage, record::between(0, 255)), VALKOR_REQUIRED(AirDrop))
};

struct ZonesFile {
  // A map, so the order in the file does not matter. Entries under a key that presetKeys() does
  // not give are not looked at, neither by the check below nor by load().
  std::map<std::string, std::vector<PhaseRecord>> presets;  // by presetKey()
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(presets))
  // Every preset is there, with at least two phases, and no phase grows the zone.
  std::string recordCheck() const {
    // Goes through the keys the game needs, not those the file happens to have. This is what lets
    // load() call presets.at(key) without handling a missing preset.
    for (const std::string& key : presetKeys()) {
      auto it = presets.find(key);
      if (it == presets.end()) return fmt::format("preset {} is missing", key);
      const auto& phases = it->second;
      if (phases.size() < 2) return fmt::format("preset {}: a zone needs at least two phases", key);
      // Compares each phase with the one before it, and equal radii pass. The reported number
      // counts from 0: radii of 80, 40 and 60 give "phase 2 grows the zone".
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

struct ScreenRecord {
  float width = 1280, height = 720;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(width, record::between(1, 10000)),
                        VALKOR_REQUIRED(height, record::between(1, 10000)))
};

// levels.json (optional: defaultLevels() without it)
struct LevelRecord {
  std::string LevelName, Detail, SceneName, Icon, GamePlayObject;
  int Type = 0;  // LevelType: 0 battle royale, 1 sandbox, 2 custom
  bool TeamChoice = false;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(LevelName), VALKOR_OPTIONAL(Detail), VALKOR_REQUIRED(SceneName, record::nonEmpty()),
                        VALKOR_OPTIONAL(Icon), VALKOR_REQUIRED(GamePlayObject, record::nonEmpty()), VALKOR_OPTIONAL(Type, record::between(0, 2)),
                        VALKOR_OPTIONAL(TeamChoice))
  std::string recordCheck() const {
    // install() registers the lobby first and skips a level whose scene already exists, so a level
    // that named the lobby scene would open the lobby instead of a playable scene.
    return SceneName == kLobbyScene ? LevelName + ": a level needs a scene of its own" : "";
  }
};

struct LevelsFile {
  std::vector<LevelRecord> levels;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(levels, record::nonEmpty()))
};

// banned_words.json: the name filter's list, comma-separated.
struct BannedWordsFile {
  std::string words;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(words))
};

struct HudFile {
  ScreenRecord screen;  // the reference screen the layout is made for
  std::vector<PanelData> panels;
  std::vector<std::string> texts;
  std::vector<HudObjectRecord> objects;
  std::string reliveItem;  // the item key a revive gives the player; empty gives none
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(screen), VALKOR_REQUIRED(panels), VALKOR_REQUIRED(texts),
                        VALKOR_REQUIRED(objects), VALKOR_OPTIONAL(reliveItem))
};

// roster.json
struct RosterFile {
  std::vector<RosterCardData> cards;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(cards))
  std::string recordCheck() const {
    // One flag for each card slot, addressed directly by c.index, so an index has to lie between 0
    // and kCards - 1 by the time this runs. Cards may be left out of the file; only a repeated one
    // is refused.
    std::vector<bool> seen(GUICharacterPreset::kCards);
    for (const RosterCardData& c : cards) {
      if (seen[static_cast<size_t>(c.index)]) return "card " + std::to_string(c.index) + " is listed twice";
      seen[static_cast<size_t>(c.index)] = true;
    }
    return "";
  }
};

// menu.json
struct MenuFile {
  std::vector<PanelData> panels;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(panels))
};

// items.json
const std::map<std::string, int>& equipTypes() {
  // Built once, on the first call. EquipRecord::recordCheck refuses a name that is not in this
  // table, which is why load() can use at() on it later. The numbers go into ItemDef::equipType,
  // so an existing one cannot change without changing what the items are.
  static const std::map<std::string, int> t = {
      {"None", 0},        {"PrimaryUse", 1},   {"Head", 2},        {"Armor", 3},       {"BackPack", 4},
      {"Foot", 5},        {"FPSItemView", 6},  {"PrimaryGun", 7},  {"SecondaryGun", 8}, {"MeleeWeapon", 9},
      {"Grenade", 10},    {"Use", 11},         {"Water", 12},      {"Drag", 13}};
  return t;
}

struct EquipRecord {
  std::string type;
  bool AutoEquip = false, AutoToggle = false;
  int Armor = 0;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(type), VALKOR_OPTIONAL(AutoEquip), VALKOR_OPTIONAL(AutoToggle),
                        VALKOR_OPTIONAL(Armor, record::atLeast(0)))
  std::string recordCheck() const {
    return equipTypes().count(type) ? "" : "unknown equipment type \"" + type + "\"";
  }
};

struct WeaponRecord {
  int UsingType = 0;
  float Distance = 100;
  bool InfinityAmmo = false;
  int Ammo = 30, AmmoMax = 30, ClipSize = 30;
  std::string ItemUsed;  // key of the ammunition it uses
  // Spread and Damage are kept within 0 to 255 by the checks below, and BulletNum and MaxPenetrate
  // start at 1, so a shot has at least one bullet.
  int BulletNum = 1, Spread = 20, Damage = 10, MaxPenetrate = 1;
  bool HoldFire = true, HideWhenZoom = false;
  float FireRate = 0.09f, FOVZoom = 65, SpreadZoomMult = 1, ReloadTime = 1.5f;
  vec2 KickPower{};
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL(UsingType), VALKOR_OPTIONAL(Distance, record::above(0)),
                        VALKOR_OPTIONAL(InfinityAmmo), VALKOR_OPTIONAL(Ammo, record::atLeast(0)),
                        VALKOR_OPTIONAL(AmmoMax, record::atLeast(0)), VALKOR_OPTIONAL(ClipSize),
                        VALKOR_OPTIONAL(ItemUsed), VALKOR_OPTIONAL(BulletNum, record::between(1, 32)),
                        VALKOR_OPTIONAL(Spread, record::between(0, 255)), VALKOR_OPTIONAL(Damage, record::between(0, 255)),
                        VALKOR_OPTIONAL(MaxPenetrate, record::between(1, 255)), VALKOR_OPTIONAL(HoldFire),
                        VALKOR_OPTIONAL(HideWhenZoom), VALKOR_OPTIONAL(FireRate, record::above(0)),
                        VALKOR_OPTIONAL(FOVZoom, record::between(1, 179)), VALKOR_OPTIONAL(SpreadZoomMult, record::between(0, 10)),
                        VALKOR_OPTIONAL(ReloadTime, record::between(0, 60)), VALKOR_OPTIONAL(KickPower))
  // A weapon that uses ammunition loads at least one round per reload step.
  std::string recordCheck() const {
    // The test applies only to weapons with limited ammunition: with InfinityAmmo set, a ClipSize
    // of 0 or below is accepted.
    return !InfinityAmmo && ClipSize < 1 ? "ClipSize must be at least 1 for a weapon that uses ammunition" : "";
  }
};

// A thrown item: its throw and the explosion its projectile leaves.
struct ThrowRecord {
  // load() renames these on the way into ItemDef: Duration becomes the fuse, and Radius, Force and
  // Damage become the blast's values.
  float FireRate = 1, ThrowForce = 15, Duration = 3;
  float Radius = 8, Force = 30;
  int Damage = 70;
  bool IgnoreTeam = false;
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL(FireRate, record::above(0)), VALKOR_OPTIONAL(ThrowForce, record::between(0, 1000)),
                        VALKOR_OPTIONAL(Duration, record::between(0, 60)), VALKOR_OPTIONAL(Radius, record::between(0, 200)),
                        VALKOR_OPTIONAL(Force, record::between(0, 100000)), VALKOR_OPTIONAL(Damage, record::between(0, 255)),
                        VALKOR_OPTIONAL(IgnoreTeam))
};

struct ItemRecord {
  std::string key, ItemName, Description, SoundPickup;
  int Price = 0, Quantity = 1, NumTag = -1;
  bool Stack = false, UniqueItem = false, SavePreviousUse = false;
  // The three optional parts are independent of each other. An item may have none of them, as
  // plain ammunition would, or several at once, and load() sets hasEquip, hasWeapon and hasThrow
  // one by one.
  std::optional<EquipRecord> equip;
  std::optional<WeaponRecord> weapon;
  // The file calls this "throw", which is a C++ keyword and cannot name a member, so the macro
  // below maps the two names by hand.
  std::optional<ThrowRecord> throwing;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(key, record::nonEmpty()), VALKOR_REQUIRED(ItemName),
                        VALKOR_OPTIONAL(Description), VALKOR_OPTIONAL(Price), VALKOR_OPTIONAL(Stack),
                        VALKOR_OPTIONAL(UniqueItem), VALKOR_OPTIONAL(SavePreviousUse),
                        VALKOR_REQUIRED(Quantity, record::atLeast(1)), VALKOR_OPTIONAL(NumTag),
                        VALKOR_OPTIONAL(SoundPickup), VALKOR_OPTIONAL(equip), VALKOR_OPTIONAL(weapon),
                        VALKOR_OPTIONAL_AS("throw", throwing))
};

struct WorldItemRecord {
  // An item key, not a display name; load() accepts it only if items.json defines an item with
  // that key.
  std::string item;
  vec3 position{};
  int num = 1, numtag = -1;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(item), VALKOR_REQUIRED(position), VALKOR_OPTIONAL(num, record::atLeast(1)),
                        VALKOR_OPTIONAL(numtag))
};

// Boxes and breakables take damage like characters; 100 HP marks the player's character.
struct BoxRecord {
  vec3 position{};
  int HPmax = 50;
  float DropRate = 1;
  std::vector<std::string> Item;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_OPTIONAL(HPmax, record::between(1, 255)),
                        VALKOR_OPTIONAL(DropRate, record::between(0, 1)), VALKOR_REQUIRED(Item, record::nonEmpty()))
  std::string recordCheck() const { return HPmax == 100 ? "HPmax 100 is the player's" : ""; }
};

struct DropRecord {
  std::string item;
  int Number = 1;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(item), VALKOR_OPTIONAL(Number, record::atLeast(1)))
};

// Unlike a box, a breakable has no drop rate, and each of its drops carries its own count. The
// same refusal of 100 HP applies, for the reason given at BoxRecord.
struct BreakableRecord {
  vec3 position{};
  int HPmax = 30;
  std::vector<DropRecord> Drops;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_OPTIONAL(HPmax, record::between(1, 255)),
                        VALKOR_REQUIRED(Drops, record::nonEmpty()))
  std::string recordCheck() const { return HPmax == 100 ? "HPmax 100 is the player's" : ""; }
};

struct LootRecord {
  float DropRate = 1;
  std::vector<std::string> Item;
  // Runs parallel to Item: entry i here belongs to entry i there. The check below compares the
  // lengths, so six items with five numbers are refused before a draw could index past the end.
  std::vector<int> DropNum;
  vec3 Offset{};
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL(DropRate, record::between(0, 1)),
                        VALKOR_REQUIRED(Item, record::count(6)), VALKOR_REQUIRED(DropNum), VALKOR_OPTIONAL(Offset))
  std::string recordCheck() const {
    return DropNum.size() == Item.size() ? "" : "DropNum must be as long as Item";
  }
};

struct ItemsFile {
  std::vector<ItemRecord> items;  // append-only: the order gives the ids
  std::vector<WorldItemRecord> worldItems;
  std::vector<BoxRecord> boxes;
  std::vector<BreakableRecord> breakables;
  std::map<std::string, LootRecord> lootTables;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(items, record::nonEmpty()), VALKOR_OPTIONAL(worldItems),
                        VALKOR_OPTIONAL(boxes), VALKOR_OPTIONAL(breakables), VALKOR_OPTIONAL(lootTables))
  std::string recordCheck() const {
    // Compares each item with those before it, so the later of two equal keys is reported: keys a,
    // b, a give items[2]. References are resolved by key, and a repeated one would make them
    // ambiguous.
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (items[i].key == items[j].key) return fmt::format("items[{}]: the key \"{}\" is repeated", i, items[i].key);
    return {};
  }
};

// Every key a file names resolves to a definition, and the tables hold what their draws need.
std::string checkItemReferences(const ContentData& d) {
  // Needs items, bots, loot tables and hud already filled in. Returns a description of the first
  // problem it meets, or an empty string when there is none, and load() makes a failure of any
  // other result.
  const ItemsData& it = d.items;
  auto known = [&](const std::string& k) { return it.find(k) != nullptr; };
  auto unknown = [](const std::string& where, const std::string& k) { return where + " names unknown item \"" + k + "\""; };
  for (auto& s : it.playerStarterItems)
    if (!known(s.item)) return unknown("the player's starter items", s.item);
  // Ammunition matters only for weapons, and a weapon may name none: an absent ItemUsed arrives
  // here as an empty string and passes.
  for (auto& def : it.items)
    if (def.hasWeapon && !def.ammoItem.empty() && !known(def.ammoItem)) return unknown(def.key, def.ammoItem);
  for (auto& w : it.worldItems)
    if (!known(w.item)) return unknown("a world item", w.item);
  for (auto& b : it.boxes)
    for (auto& k : b.items)
      if (!known(k)) return unknown("a treasure box", k);
  for (auto& b : it.breakables)
    for (auto& [k, n] : b.drops)
      if (!known(k)) return unknown("a breakable", k);
  for (auto& [name, l] : it.loot)
    for (auto& k : l.items)
      if (!known(k)) return unknown("loot table " + name, k);
  for (auto& [name, b] : it.bots) {
    for (auto& s : b.starterItems)
      if (!known(s.item)) return unknown(name, s.item);
    // An empty set is fine when it is handed out whole, since it then adds nothing. With
    // randomEquipOne one entry has to be picked from it, and an empty list offers none.
    for (auto& set : b.itemSets) {
      if (set.randomEquipOne && set.items.empty()) return name + ": a set that gives one of its items has none";
      for (auto& k : set.items)
        if (!known(k)) return unknown(name, k);
    }
    // An empty name means the bot has no loot table; any other name has to exist in the loot map.
    if (!b.loot.empty() && !it.loot.count(b.loot)) return name + " names unknown loot table " + b.loot;
  }
  if (!d.hud.reliveItem.empty() && !known(d.hud.reliveItem)) return unknown("hud.json reliveItem", d.hud.reliveItem);
  return {};
}

// startup.json
struct ComplianceRecord {
  std::vector<std::string> withoutPublication, withPublication;
  // Equal lower and upper bounds demand an exact count: two entries without publication and three
  // with it.
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(withoutPublication, record::count(2, 2)),
                        VALKOR_REQUIRED(withPublication, record::count(3, 3)))
};

struct PublisherRecord {
  std::string fragment, code;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(fragment, record::nonEmpty()), VALKOR_REQUIRED(code, record::nonEmpty()))
  // "None" is the folder of every company name the table does not know.
  std::string recordCheck() const { return code == "None" ? "a publisher's folder may not be None" : ""; }
};

struct StartupFile {
  ComplianceRecord compliance;
  std::vector<PublisherRecord> publishers;
  std::string legalBaseUrl;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(compliance), VALKOR_REQUIRED(publishers),
                        VALKOR_REQUIRED(legalBaseUrl))
  // Empty downloads nothing; anything else is where the publishers' folders are.
  std::string recordCheck() const {
    // The two accepted cases are joined before the conditional operator applies, so the message
    // appears only for a text that is neither empty nor an http or https address.
    return legalBaseUrl.empty() || isHttpUrl(legalBaseUrl) ? "" : "legalBaseUrl must be empty or an http or https address";
  }
};

}  // namespace

std::string presetKey(ModelState m) {
  // A state without a rule is treated as OrdinaryEas, so a caller always gets a usable key. This
  // relies on OrdinaryEas having a rule of its own, as the result is dereferenced without another
  // check.
  const ModeRule* r = ModeRules::of(m);
  if (!r) r = ModeRules::of(ModelState::OrdinaryEas);
  // The mode key and the difficulty word joined by a dot: "classic" and "easy" give
  // "classic.easy". The data files use the same text as key, so changing the format here breaks
  // zones.json.
  return std::string(r->modeKey) + "." + std::string(r->difficultyWord);
}

// For the classic easy mode this gives "BattleRoyaleGamePlay.classic.easy". A level stores the
// name as text and levelPreset() looks the template up by it, so the template has to be made under
// exactly this name.
std::string controllerTemplate(ModelState m) { return "BattleRoyaleGamePlay." + presetKey(m); }

std::vector<LevelData> defaultLevels() {
  std::vector<LevelData> out;
  // Ordered like the ModelState values 0 to 5, because the loop casts its counter to ModelState to
  // find the controller that goes with each name.
  const char* names[6] = {"Classic mode easy", "Classic mode ordinary", "Classic mode difficult",
                          "Rozi Riverez mode easy", "Rozi Riverez mode ordinary", "Rozi Riverez mode difficult"};
  // All six levels share the battle scene and differ in their controller template, which brings
  // the rules and the zone. Counters 0 to 2 get the classic icon, 3 to 5 the other one.
  for (int m = 0; m < 6; ++m)
    out.push_back({names[m], "Battle royale", kBattleScene, controllerTemplate(static_cast<ModelState>(m)), 0, false,
                   m < 3 ? "level_classic" : "level_rozi"});
  out.push_back({"Team deathmatch", "Two teams respawn at their own spawn points", "tdm", kTdmTemplate, 2, false, ""});
  // This level and the sandbox below use the same controller and type. What sets them apart is
  // teamChoice, which install() turns into an extra step of the scene, so each needs a scene name
  // of its own.
  out.push_back({"Deathmatch", "Pick a team at every respawn", "dm", kSandboxTemplate, 1, true, ""});
  out.push_back({"Sandbox", "No rules: roam and respawn", "sandbox", kSandboxTemplate, 1, false, ""});
  return out;
}

// Returns false at the first file that fails, with the reason in error. Work goes into a local
// ContentData until the end, so after a failure out still holds what the caller had in it.
bool load(const std::string& dataDir, ContentData& out, std::string& error) {
  auto map = recordFromFile<MapFile>(dataDir + "/map.json", &error);
  if (!map) return false;
  auto bots = recordFromFile<BotsFile>(dataDir + "/bots.json", &error);
  if (!bots) return false;
  // A second pass over the file just read, this time for the item fields that BotsFile does not
  // declare.
  auto botItems = recordFromFile<BotItemsFile>(dataDir + "/bots.json", &error);
  if (!botItems) return false;
  auto world = recordFromFile<WorldFile>(dataDir + "/world.json", &error);
  if (!world) return false;
  auto zones = recordFromFile<ZonesFile>(dataDir + "/zones.json", &error);
  if (!zones) return false;
  auto hud = recordFromFile<HudFile>(dataDir + "/hud.json", &error);
  if (!hud) return false;
  auto banned = recordFromFile<BannedWordsFile>(dataDir + "/banned_words.json", &error);
  if (!banned) return false;
  auto items = recordFromFile<ItemsFile>(dataDir + "/items.json", &error);
  if (!items) return false;
  auto startup = recordFromFile<StartupFile>(dataDir + "/startup.json", &error);
  if (!startup) return false;
  auto menu = recordFromFile<MenuFile>(dataDir + "/menu.json", &error);
  if (!menu) return false;

  ContentData d;
  d.map.name = map->name;
  d.map.halfSize = map->halfSize;
  d.map.groundHeight = map->groundHeight;
  d.map.centreOfBattle = map->centreOfBattle;
  d.map.playerSpawns = map->playerSpawns;
  // When the entry is missing, the flag and the three values keep the defaults of ContentData.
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
  if (const auto& m = map->minimap) {
    d.map.minimap = m->picture;
    d.map.minimapSize = m->size;
  }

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

  // Walks the keys in rule order and not the map, which is sorted by text: there
  // "classic.difficult" would come before "classic.easy", and the tables would land at the wrong
  // places.
  for (const std::string& key : presetKeys()) {
    std::vector<DeadArea> phases;
    for (const PhaseRecord& p : zones->presets.at(key))
      phases.push_back({p.Time, p.EscapeTime, p.Radius, p.Damage, p.AirDrop});
    d.zones.push_back(std::move(phases));
  }

  d.hud.screenWidth = hud->screen.width;
  d.hud.screenHeight = hud->screen.height;
  d.hud.bannedWords = banned->words;
  d.menuPanels = menu->panels;
  // Unlike the reads above, a problem here does not stop the load: the message is kept in
  // wheelError beside the returned settings, and error is left alone.
  d.wheel = loadWhellSettings(dataDir, &d.wheelError);
  d.hud.panels = hud->panels;
  d.hud.texts = hud->texts;
  for (const HudObjectRecord& o : hud->objects) d.hud.objects.emplace_back(o.name, o.active);
  d.hud.reliveItem = hud->reliveItem;

  StartupSettings& st = d.startup;
  st.compliance.withoutPublication = startup->compliance.withoutPublication;
  st.compliance.withPublication = startup->compliance.withPublication;
  for (const PublisherRecord& p : startup->publishers) st.publishers.push_back({p.fragment, p.code});
  st.legalBaseUrl = startup->legalBaseUrl;
  // Kept so that later startup code can find files in the directory this content came from.
  st.assetDir = dataDir;

  ItemsData& it = d.items;
  it.playerStarterItems = world->character.StarterItems;
  // Joins the two readings of bots.json by position and files the items under the bot's template
  // name. The second bound keeps the index inside both lists. If two bots share a template name,
  // the later entry replaces the earlier one.
  for (size_t i = 0; i < bots->bots.size() && i < botItems->bots.size(); ++i)
    it.bots[bots->bots[i].templateName] = botItems->bots[i];
  // Keeps the order of the file, because an item's place in the list is its id. Sorting or
  // skipping entries here would shift the ids of those behind.
  for (const ItemRecord& r : items->items) {
    ItemDef def;
    def.key = r.key;
    def.name = r.ItemName;
    def.description = r.Description;
    def.price = r.Price;
    def.stack = r.Stack;
    def.unique = r.UniqueItem;
    def.savePreviousUse = r.SavePreviousUse;
    def.quantity = r.Quantity;
    def.numTag = r.NumTag;
    def.soundPickup = r.SoundPickup;
    if (const auto& e = r.equip) {
      def.hasEquip = true;
      // The name was checked when the record was read, so at() finds it.
      def.equipType = equipTypes().at(e->type);
      def.autoEquip = e->AutoEquip;
      def.autoToggle = e->AutoToggle;
      def.armor = e->Armor;
    }
    if (const auto& w = r.weapon) {
      def.hasWeapon = true;
      def.usingType = w->UsingType;
      def.distance = w->Distance;
      def.infinityAmmo = w->InfinityAmmo;
      def.ammo = w->Ammo;
      def.ammoMax = w->AmmoMax;
      def.clipSize = w->ClipSize;
      def.ammoItem = w->ItemUsed;
      def.bulletNum = w->BulletNum;
      def.spread = w->Spread;
      def.damage = w->Damage;
      def.maxPenetrate = w->MaxPenetrate;
      def.holdFire = w->HoldFire;
      def.hideWhenZoom = w->HideWhenZoom;
      def.fireRate = w->FireRate;
      def.fovZoom = w->FOVZoom;
      def.spreadZoomMult = w->SpreadZoomMult;
      def.reloadTime = w->ReloadTime;
      def.kickPower = w->KickPower;
    }
    if (const auto& t = r.throwing) {
      def.hasThrow = true;
      def.throwFireRate = t->FireRate;
      def.throwForce = t->ThrowForce;
      def.fuse = t->Duration;
      def.blastRadius = t->Radius;
      def.blastForce = t->Force;
      def.blastDamage = t->Damage;
      def.blastIgnoreTeam = t->IgnoreTeam;
    }
    it.items.push_back(std::move(def));
  }
  // These aggregates are filled by position: the order of values here has to match the order of
  // the members in the data types, and a swap of two numbers would still compile.
  for (const WorldItemRecord& w : items->worldItems) it.worldItems.push_back({w.item, w.position, w.num, w.numtag});
  for (const BoxRecord& b : items->boxes) it.boxes.push_back({b.position, b.HPmax, b.DropRate, b.Item});
  for (const BreakableRecord& b : items->breakables) {
    BreakableData bd{b.position, b.HPmax, {}};
    for (const DropRecord& dr : b.Drops) bd.drops.emplace_back(dr.item, dr.Number);
    it.breakables.push_back(std::move(bd));
  }
  for (const auto& [name, l] : items->lootTables) it.loot[name] = {l.DropRate, l.Item, l.DropNum, l.Offset};
  // Runs once the items, bots, loot tables, starter items and hud have all been copied, as it
  // reads each of them. Earlier it would find keys unknown that are merely not filled in yet.
  if (std::string why = checkItemReferences(d); !why.empty()) {
    error = dataDir + "/items.json: " + why;
    return false;
  }

  // Stands unless levels.json replaces it below.
  d.levels = defaultLevels();
  // Opening the file only tests whether it is there. An absent file is fine and leaves the
  // defaults, but one that exists and cannot be read as a record fails the whole load instead of
  // being passed over.
  if (std::ifstream(dataDir + "/offers.json")) {
    auto offers = recordFromFile<OffersData>(dataDir + "/offers.json", &error);
    if (!offers) return false;
    d.offers = *offers;
  }
  if (std::ifstream(dataDir + "/roster.json")) {
    auto roster = recordFromFile<RosterFile>(dataDir + "/roster.json", &error);
    if (!roster) return false;
    d.roster = roster->cards;
    // Puts the cards in index order whatever their order in the file. RosterFile refuses repeated
    // indices, so no two cards compare equal and the result does not depend on the sort being
    // stable.
    std::sort(d.roster.begin(), d.roster.end(),
              [](const RosterCardData& a, const RosterCardData& b) { return a.index < b.index; });
  }
  if (std::ifstream(dataDir + "/levels.json")) {
    auto levels = recordFromFile<LevelsFile>(dataDir + "/levels.json", &error);
    if (!levels) return false;
    // The file replaces the built-in levels instead of adding to them, so a default level that
    // should stay has to be listed there again.
    d.levels.clear();
    // LevelData takes its icon last, while the record holds it before the controller, hence the
    // different order here.
    for (const LevelRecord& l : levels->levels)
      d.levels.push_back({l.LevelName, l.Detail, l.SceneName, l.GamePlayObject, l.Type, l.TeamChoice, l.Icon});
  }

  out = std::move(d);
  return true;
}

// A complete set made without any file. It does not pass through the record checks or
// checkItemReferences, so the values set here have to keep those rules by themselves. Items, bots
// and startup settings stay at their defaults.
ContentData minimal() {
  ContentData d;
  d.map.name = "test";
  d.map.halfSize = 100;
  d.map.centreOfBattle = {10, 0, 20};
  d.map.playerSpawns = {{1, 0, 2}};
  // One zone table for each of the six battle royale levels of defaultLevels(). Each follows the
  // rules of ZonesFile: two phases, and a radius that shrinks from 80 to 40.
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
  // Twice the halfSize of 100, so the minimap covers the map from edge to edge.
  d.map.minimapSize = 200;
  for (const char* p : {"Home", "LevelList", "FindGame"}) d.menuPanels.push_back({p, false});
  // The panels above are listed with false, these objects with true, which is the active flag that
  // load() copies from HudObjectRecord.
  for (const char* o : {"Canvas", "MiniMap", "packageBtn", "MoveBtn", "allButtons", "fireBtn", "outPlanebtn",
                        "allButtonsTip", "luckgift", "weaponAD", "gifttip", "bulletPanel"})
    d.hud.objects.emplace_back(o, true);
  d.levels = defaultLevels();
  return d;
}

namespace {
// The levels of the last install, for the level manager the services carry, with the map's
// minimap that the battle levels show.
struct InstalledLevels {
  // Kept in the world's state because createServices() and levelPreset() receive only the world,
  // not the ContentData. Each install() overwrites the whole record.
  std::vector<LevelData> levels;
  std::string minimap;
  float minimapSize = 1000;
};
}  // namespace

void install(World& w, const ContentData& data) {
  WorldScope scope(w);
  StartupSettings::of(w) = data.startup;
  w.state<InstalledLevels>() = {data.levels, data.map.minimap, data.map.minimapSize};
  // Shared because the scene functions below run long after this call has returned. Each holds its
  // own reference, so Built lives as long as one of them does.
  auto built = std::make_shared<Built>();
  // A copy, so the caller may change or drop its ContentData afterwards without touching scenes
  // that are built later.
  built->data = data;
  WordFilter::of(w).setList(data.hud.bannedWords);
  // Templates are built right away, while the scene functions below only get registered. By the
  // time a scene is built, Built therefore holds everything the template steps put into it.
  for (const TemplateStep& step : kTemplateSteps) step.build(w, *built);
  w.registerScene(kLobbyScene, [built](World& world) {
    for (const SceneStep& step : kLobbySteps) step.build(world, *built);
  });
  w.registerScene(kBattleScene, [built](World& world) {
    for (const SceneStep& step : kBattleSteps) step.build(world, *built);
  });
  for (const LevelData& level : data.levels) {
    // The battle scene has its own steps above. Several levels may share another scene name, and
    // the first of them registers it for all.
    if (level.scene == kBattleScene || w.hasScene(level.scene)) continue;
    bool teamChoice = false;
    // Asks all levels that use this scene, not just the current one, since only the first gets to
    // register it. If two levels share "dm" and only the second has teamChoice, the scene still
    // offers the choice.
    for (const LevelData& l : data.levels) teamChoice = teamChoice || (l.scene == level.scene && l.teamChoice);
    // teamChoice is captured by value, as the variable belongs to one turn of the loop and is gone
    // when the scene is built.
    w.registerScene(level.scene, [built, teamChoice](World& world) {
      for (const SceneStep& step : kModeSteps) step.build(world, *built);
      // Comes after the mode steps, so it adds to a scene whose other objects are already there.
      if (teamChoice) addTeamChoice(world, *built);
    });
  }
  w.registerScene(kMenuScene, [built](World& world) {
    for (const SceneStep& step : kMenuSteps) step.build(world, *built);
  });
  w.registerScene(kLoadingScene, [built](World& world) {
    for (const SceneStep& step : kLoadingSteps) step.build(world, *built);
  });
}

// Call after install(): the templates looked up here are made by it, and the level list is read
// from the state it leaves in the world.
void createServices(World& w) {
  WorldScope scope(w);
  // Held until the function returns, so the services are created and their fields filled in within
  // a single batch.
  auto batch = w.batch();
  // Makes one object for each service and marks it to survive scene changes, since the services
  // are created once and not by the scenes.
  auto service = [&w](const char* name) {
    SceneObject* o = w.createObject(name);
    w.dontDestroyOnLoad(o);
    return o;
  };
  service("GameManager")->addComponent<GameManager>();
  auto* net = service("GameNetwork")->addComponent<GameNetwork>();
  net->PlayerConnectorTemplate = w.findTemplate(kConnectorTemplate);
  net->LobbyPlayerTemplate = w.findTemplate(kLobbyPlayerTemplate);
  auto* roster = service("CharacterManager")->addComponent<CharacterManager>();
  // The roster starts with the player template as its single preset.
  roster->CharacterPresets.push_back({w.findTemplate(kPlayerTemplate), "", "Player", ""});
  service("PlayerSave")->addComponent<PlayerSave>();
  auto* levels = service("LevelManager")->addComponent<LevelManager>();
  // Turns each installed level into a preset in list order, so a level's index is the same in
  // LevelPresets and in the installed data.
  for (const LevelData& l : w.state<InstalledLevels>().levels) levels->LevelPresets.push_back(levelPreset(w, l));
  service("UnityCallSDK")->addComponent<UnityCallSDK>();
  service("CallAdsMgr")->addComponent<CallAdsMgr>();
}

LevelPreset levelPreset(World& w, const LevelData& l) {
  // Reads the state that install() filled. Before an install it would hold no minimap name and a
  // size of 1000.
  const InstalledLevels& installed = w.state<InstalledLevels>();
  LevelPreset p;
  p.LevelName = l.name;
  p.Detail = l.detail;
  p.SceneName = l.scene;
  p.Icon = l.icon;
  // The level carries its controller as a name, and here it becomes the template itself. The name
  // has to match one that the template steps used, such as the result of controllerTemplate().
  p.GamePlayObject = w.findTemplate(l.controller);
  // The same picture and size go into each preset, whatever the level's scene, because the content
  // holds one map.
  p.Minimap = installed.minimap;
  p.MinimapSize = installed.minimapSize;
  // A plain cast without a range check: LevelRecord admits only 0 to 2, and defaultLevels() stays
  // within the same values.
  p.Type = static_cast<LevelType>(l.type);
  return p;
}

}  // namespace valkor::content
