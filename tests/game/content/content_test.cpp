// The shipped content: every file in data/ loads and keeps the invariants the game relies on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "game/bots/ai_item_starter.h"
#include "game/content/content.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_drop_after_dead.h"
#include "game/items/item_manager.h"
#include "game/core/valkor.h"
#include "game/core/word_filter.h"
#include "game/hud/minimap.h"
#include "game/netgame/level_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/bots/enemy_spawner.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_spawner.h"
#include "game/netgame/server_settings.h"
#include "platform/desktop_plugin.h"
#include "platform/image.h"
#include "game/sdk/sdk_records.h"
#include "game/character/human_character.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "game/world/airplane.h"
#include "game/world/airplane_spawner.h"

namespace valkor {
namespace {

// The directory comes from the build as a macro, so these tests read the real data files whatever
// the working directory is.
const std::string kData = VALKOR_DATA_DIR;

// Loads the whole data directory once and checks links between files that a look at one file would
// not show. Assertions stop the test where later lines would index or dereference the result;
// plain expectations let it go on and report further faults in the same run.
TEST(Content, ShippedFilesLoadAndKeepTheirInvariants) {
  ContentData d;
  std::string error;
  ASSERT_TRUE(content::load(kData, d, error)) << error;

  // Zones: six presets, each shrinking to a last circle smaller than the first.
  ASSERT_EQ(d.zones.size(), 6u);
  for (size_t m = 0; m < 6; ++m) {
    const auto& z = d.zones[m];
    EXPECT_GE(z.size(), 3u);
    EXPECT_LT(z.back().Radius, z.front().Radius);
    EXPECT_EQ(z.front().Damage, 0) << "the flight phase does no damage";
    // The first circle fits the map.
    EXPECT_LE(z.front().Radius, d.map.halfSize);
  }
  // Room for 60 characters: seats, spawn area, players' spawn points.
  EXPECT_GE(d.world.planeSeats, 60);
  ASSERT_TRUE(d.map.hasAirplaneSpawner);
  ASSERT_TRUE(d.map.hasEnemySpawner);
  // The spawn area must offer 100 square units for each of 60 characters, 6000 in total, counting
  // its ground size only and leaving out the height.
  EXPECT_GE(d.map.enemySpawner.size.x * d.map.enemySpawner.size.z, 60 * 100.f);
  EXPECT_FALSE(d.map.playerSpawns.empty());
  // The plane crosses the map: it throws everyone out before it leaves.
  EXPECT_LE(d.world.ejectDistance, d.world.flyDistance);
  // The tolerance is half the map, so this only ties the two distances to the same scale: the
  // plane has to let people out roughly above the middle, not at an exact spot.
  EXPECT_NEAR(d.world.ejectDistance, d.map.airplaneSpawnerRadius, d.map.halfSize);
  // Only the player's character has HPmax 100.
  for (const BotData& b : d.bots) EXPECT_NE(b.hpMax, 100) << b.templateName;
  // Panels are looked up by name, so a renamed panel would load without complaint and then not be
  // found in play.
  for (const char* panel : {"InGameMenu", "Map", "Inventory", "Scoreboard", "Win", "Lose"}) {
    bool found = false;
    for (auto& p : d.hud.panels) found |= p.name == panel;
    EXPECT_TRUE(found) << panel;
  }

  // Items: every definition holds at least one item, every key resolves, loot tables can draw
  // both items, boxes and breakables drop something, sets that give one item have one to give.
  const ItemsData& it = d.items;
  ASSERT_FALSE(it.items.empty());
  for (const char* key : {"fists", "pistol", "shotgun", "ak", "m4", "sniper", "grenade", "bandage", "first-aid",
                          "energy-drink", "helmet", "vest", "backpack"})
    EXPECT_NE(it.find(key), nullptr) << key;
  for (const ItemDef& def : it.items) {
    EXPECT_GE(def.quantity, 1) << def.key;
    if (def.hasWeapon) {
      // A weapon definition has to equip itself and be toggled on when picked up, otherwise it
      // would stay in the inventory unused.
      EXPECT_TRUE(def.hasEquip && def.autoEquip && def.autoToggle) << def.key << ": a weapon goes into the hands";
      if (!def.ammoItem.empty()) {
        EXPECT_NE(it.find(def.ammoItem), nullptr) << def.key;
      }
      // Weapons with infinite ammunition are exempt, because their clip size does not limit them.
      if (!def.infinityAmmo) {
        EXPECT_GE(def.clipSize, 1) << def.key << ": a reload loads something";
      }
    }
  }
  const ItemDef* shotgun = it.find("shotgun");
  ASSERT_NE(shotgun, nullptr);
  EXPECT_EQ(shotgun->bulletNum, 8);
  EXPECT_EQ(shotgun->clipSize, 1) << "loaded shell by shell";
  EXPECT_TRUE(it.find("grenade")->hasThrow);
  EXPECT_GE(it.worldItems.size(), 60u);
  for (auto& w : it.worldItems) EXPECT_NE(it.find(w.item), nullptr) << w.item;
  EXPECT_GE(it.boxes.size(), 8u);
  for (auto& b : it.boxes) {
    EXPECT_FALSE(b.items.empty());
    for (auto& k : b.items) EXPECT_NE(it.find(k), nullptr) << k;
  }
  EXPECT_GE(it.breakables.size(), 8u);
  for (auto& b : it.breakables) {
    EXPECT_FALSE(b.drops.empty());
    // Each drop is a pair of item key and a second value; the key alone is checked here, because
    // it is what must resolve to a definition.
    for (auto& [k, n] : b.drops) EXPECT_NE(it.find(k), nullptr) << k;
  }
  for (auto& [name, l] : it.loot) {
    // The two lists are matched by length, since an entry in one belongs to the entry at the same
    // index in the other. The loader refuses a table of fewer than six items, and the same minimum
    // is repeated here for the shipped tables.
    EXPECT_GE(l.items.size(), 6u) << name;
    EXPECT_EQ(l.dropNum.size(), l.items.size()) << name;
    for (auto& k : l.items) EXPECT_NE(it.find(k), nullptr) << k;
  }
  ASSERT_FALSE(it.playerStarterItems.empty());
  // The order of the starter list matters: fists come first.
  EXPECT_EQ(it.playerStarterItems[0].item, "fists");
  for (const BotData& bot : d.bots) {
    // Bots and their items live in separate files and meet only through the template name. The
    // loot table is in turn found by the name stored in the bot's item entry, so a spelling slip
    // in either place breaks the chain.
    const BotItemsData* b = it.botItems(bot.templateName);
    ASSERT_NE(b, nullptr) << bot.templateName;
    EXPECT_FALSE(b->itemSets.empty()) << bot.templateName;
    EXPECT_TRUE(it.loot.count(b->loot)) << bot.templateName;
    for (auto& s : b->starterItems) EXPECT_NE(it.find(s.item), nullptr) << s.item;
    for (auto& set : b->itemSets) {
      // A set that equips one random item needs at least one to choose from; a set without that
      // flag may be empty.
      if (set.randomEquipOne) {
        EXPECT_FALSE(set.items.empty()) << bot.templateName;
      }
      for (auto& k : set.items) EXPECT_NE(it.find(k), nullptr) << k;
    }
  }
  // The minimap covers the whole map; the layout has a screen; the name filter has its list.
  EXPECT_EQ(d.map.minimapSize, 2 * d.map.halfSize);
  EXPECT_FALSE(d.map.minimap.empty());
  EXPECT_GT(d.hud.screenWidth, d.hud.screenHeight);
  WordFilter filter;
  filter.setList(d.hud.bannedWords);
  EXPECT_GT(filter.size(), 1u);
  std::string result;
  // Short banned fragments can turn up inside harmless names, so names in several scripts are
  // tried to show that the shipped list leaves them alone.
  for (const char* fine : {"player", "Valkor", "苏友", "元香", "badminton"})
    EXPECT_FALSE(filter.filter(fine, result, 1, true, false, "*")) << fine << " is an ordinary name";

  std::string why;
  auto standin = DesktopPluginConfig::load(kData + "/plugin_standin.json", &why);
  ASSERT_TRUE(standin) << why;

  // Start-up: the shipped program downloads nothing, and every packaged age picture decodes.
  EXPECT_EQ(d.startup.legalBaseUrl, "");
  EXPECT_EQ(standin->appConfig.value("LOGOURL", "?"), "");
  EXPECT_EQ(standin->appConfig.value("AGEURL", "?"), "");
  EXPECT_EQ(d.startup.publishers.size(), 14u);
  // A set drops duplicates, so its size equals the number of publishers only if no two share a
  // code and therefore a folder.
  std::set<std::string> codes;
  for (auto& p : d.startup.publishers) codes.insert(p.code);
  EXPECT_EQ(codes.size(), d.startup.publishers.size()) << "one folder per publisher";
  for (int age : {8, 12, 16, 18}) {
    auto img = loadImageFile(d.startup.assetDir / ("AgeSprite/age_" + std::to_string(age) + ".png"), &why);
    EXPECT_TRUE(img) << age << ": " << why;
  }
  // A filled CBWH selects the longer form of the compliance text. Two line breaks make three
  // lines, with no break after the last one.
  AppConfig withNumber;
  withNumber.CBWH = "x";
  std::string threeLines = d.startup.compliance.format(withNumber);
  EXPECT_EQ(std::count(threeLines.begin(), threeLines.end(), '\n'), 2);
}

// Goes a step further than loading: the content is turned into templates, services and a running
// scene, and the resulting objects are compared with the data they came from. Templates can be
// inspected straight after installation, while spawners, the item manager and the HUD are looked
// up after the scene has been loaded and stepped.
TEST(Content, TheBattleSceneHasWhatTheMatchNeeds) {
  ContentData d;
  std::string error;
  ASSERT_TRUE(content::load(kData, d, error)) << error;
  test::TestWorld tw;
  content::install(tw.world(), d);
  content::createServices(tw.world());  // the level manager is one of them
  auto* player = tw->findTemplate(content::kPlayerTemplate);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->getComponent<HumanCharacter>()->HPmax, 100);
  EXPECT_EQ(player->tag, "Player");
  auto* plane = tw->findTemplate(content::kPlaneTemplate);
  ASSERT_NE(plane, nullptr);
  EXPECT_GE(plane->getComponent<Airplane>()->Seats.size(), 60u);
  // The loop index is cast to the mode state, so the first six states each need a controller
  // template with the plane and both areas already linked.
  for (int m = 0; m < 6; ++m) {
    auto* c = tw->findTemplate(content::controllerTemplate(static_cast<ModelState>(m)));
    ASSERT_NE(c, nullptr);
    auto* br = c->getComponent<BattleRoyaleGamePlay>();
    EXPECT_TRUE(br->AirplaneObject && br->SafeArea && br->DeadArea);
  }
  tw->loadScene(content::kBattleScene);
  // One frame runs before the lookups, so the objects have had their chance to start and fill in
  // what they build from the content.
  tw.stepFrames(1);
  EXPECT_NE(tw->find("CentreOfBattle"), nullptr);
  EXPECT_NE(tw->findObjectOfType<AirplaneSpawner>(), nullptr);
  auto* spawner = tw->findObjectOfType<EnemySpawner>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->Objects.size(), d.bots.size());
  EXPECT_EQ(tw->findObjectsOfType<PlayerSpawner>().size(), d.map.playerSpawns.size());
  auto* items = tw->findObjectOfType<ItemManager>();
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->ItemsList.size(), d.items.items.size());
  // Item identifiers are VK plus the index in the list, so index 3 is VK3. The number equal to the
  // list's size is one past the end, and its lookup gives -1.
  EXPECT_EQ(items->GetItem(3)->ItemID, "VK3");
  EXPECT_EQ(items->GetIndexByID("VK" + std::to_string(d.items.items.size())), -1);
  // The bot templates must carry the parts that hold, hand out and drop items; a bot lacking one
  // would still spawn, but without that behaviour.
  for (const BotData& b : d.bots) {
    auto* t = tw->findTemplate(b.templateName);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->getComponent<CharacterInventory>(), nullptr);
    EXPECT_NE(t->getComponent<AIItemStarter>(), nullptr);
    EXPECT_NE(t->getComponent<ItemDropAfterDead>(), nullptr);
  }
  // The minimap knows the level's real size from the level list.
  LevelManager* levels = Valkor::of(tw.world()).levelManager.get();
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(levels->GetCurrentLevel(), nullptr);
  EXPECT_EQ(levels->GetCurrentLevel()->MinimapSize, d.map.minimapSize);
  PlayerHUDCanvas* hud = Valkor::of(tw.world()).Hud.get();
  ASSERT_TRUE(hud && hud->Map && hud->MiniMap);
  Minimap* corner = hud->MiniMap->getComponent<Minimap>();
  ASSERT_NE(corner, nullptr);
  // The size passes from the map data through the level list to the minimap component, so this
  // checks the end of that path, where a stale default would put markers in the wrong place.
  EXPECT_EQ(corner->WorldRealSize.x, d.map.minimapSize);
  EXPECT_EQ(corner->MiniMap->sprite, d.map.minimap);
  EXPECT_EQ(canvasScreen(tw.world()).width, d.hud.screenWidth);
}

// Each case spoils one file in an otherwise complete copy of the shipped data, so the failure can
// come only from that file. The load has to fail, name the problem in its message and leave the
// caller's content as it was.
TEST(Content, AMalformedFileIsAClearErrorAndNothingIsLoaded) {
  // The text replaces the whole file, and `mentions` is a part of the message, not all of it, so
  // wording around it can change freely.
  struct Case {
    const char* file;
    const char* text;
    const char* mentions;
  };
  // The cases cover broken syntax, missing or wrongly typed fields, values out of range and
  // references to items that do not exist. The texts are kept as short as possible, so a new
  // required field that is checked earlier can make a case fail for a different reason; the new
  // field then has to be added to the text.
  const Case cases[] = {
      {"map.json", "{not json", "map.json is not valid JSON"},
      {"map.json", R"({"name": "x", "halfSize": -1, "centreOfBattle": [0,0,0], "playerSpawns": [[0,0,0]]})", "halfSize"},
      {"map.json", R"({"name": "x", "halfSize": 10, "centreOfBattle": [0,0], "playerSpawns": [[0,0,0]]})", "centreOfBattle"},
      {"map.json", R"({"name": 5})", "map.json"},
      {"zones.json", R"({"presets": {}})", "preset classic.easy is missing"},
      {"bots.json", R"({"bots": [{"template": "B", "HPmax": 100}]})", "HPmax 100"},
      {"bots.json", R"({"bots": [{"template": "B", "HPmax": 900}]})", "HPmax must be 1..255"},
      {"world.json", R"({"plane": {"seats": 0, "speed": 1, "ejectDistance": 1, "flyDistance": 2}})", "seats"},
      {"hud.json", R"([])", "hud.json"},
      {"items.json", R"({"items": [{"key": "a", "ItemName": "A", "Quantity": 0}]})", "Quantity"},
      {"items.json", R"({"items": [{"key": "fists", "ItemName": "A", "Quantity": 1}, {"key": "fists", "ItemName": "B", "Quantity": 1}]})",
       "repeated"},
      {"items.json", R"({"items": [{"key": "fists", "ItemName": "A", "Quantity": 1}], "worldItems": [{"item": "b", "position": [0,0,0]}]})",
       "unknown item \"b\""},
      {"items.json", R"({"items": [{"key": "fists", "ItemName": "A", "Quantity": 1}], "boxes": [{"position": [0,0,0], "Item": []}]})",
       "Item must not be empty"},
      {"items.json",
       R"({"items": [{"key": "fists", "ItemName": "A", "Quantity": 1}], "lootTables": {"t": {"Item": ["fists"], "DropNum": [1]}}})",
       "at least 6 entries"},
      {"bots.json", R"({"bots": [{"template": "B", "HPmax": 120, "ItemSets": [{"Items": []}]}]})", "has none"},
      {"items.json",
       R"({"items": [{"key": "gun", "ItemName": "G", "Quantity": 1, "weapon": {"ClipSize": 0, "ItemUsed": "gun"}}]})",
       "ClipSize must be at least 1"},
      {"items.json", R"({"items": [{"key": "gun", "ItemName": "G", "Quantity": 1, "weapon": {"BulletNum": 0}}]})",
       "BulletNum"},
      {"startup.json", R"({"compliance": {"withoutPublication": ["a"], "withPublication": ["a", "b", "c"]}, "publishers": [], "legalBaseUrl": ""})", "withoutPublication"},
      {"startup.json", R"({"compliance": {"withoutPublication": ["a", "b"], "withPublication": ["a", "b", "c"]}, "publishers": [], "legalBaseUrl": "file:///tmp/"})", "legalBaseUrl"},
      {"startup.json", R"({"compliance": {"withoutPublication": ["a", "b"], "withPublication": ["a", "b", "c"]}, "publishers": [{"fragment": "", "code": "x"}], "legalBaseUrl": ""})", "fragment"},
      {"startup.json", R"({"compliance": {"withoutPublication": ["a", "b"], "withPublication": ["a", "b", "c"]}, "publishers": [{"fragment": "x", "code": "None"}], "legalBaseUrl": ""})", "None"},
      {"hud.json", R"({"panels": [], "texts": [], "objects": [], "screen": {"width": 0, "height": 720}})", "screen"},
      {"map.json", R"({"name": "x", "halfSize": 10, "minimap": {"picture": "m", "size": -5}, "centreOfBattle": [0,0,0], "playerSpawns": [[0,0,0]]})", "minimap"},
      {"banned_words.json", R"({"words": ["a"]})", "banned_words.json"},
      {"levels.json", R"({"levels": []})", "levels must not be empty"},
      {"levels.json", R"({"levels": [{"LevelName": "L", "SceneName": "lobby", "GamePlayObject": "X"}]})", "a scene of its own"},
      {"levels.json", R"({"levels": [{"LevelName": "L", "SceneName": "s", "GamePlayObject": "X", "Type": 7}]})", "Type"},
      {"levels.json", R"({"levels": [{"LevelName": "L"}]})", "levels.json"},
      {"menu.json", R"({"panels": [{"name": "Home"}]})", "LockMouse"},
      {"hud.json", R"({"panels": [], "texts": [], "objects": [], "screen": {"width": 1280, "height": 720}, "reliveItem": "nope"})", "unknown item \"nope\""},
      {"offers.json", "{not json", "offers.json is not valid JSON"},
      {"offers.json", R"({"supplyBags": [0, 1]})", "offers.json: bagItems"},
      {"offers.json", R"({"bagItems": "ak"})", "offers.json: bagItems"},
      {"offers.json", R"({"bagItems": ["ak"], "carousel": [1, "two"]})", "offers.json: carousel"},
      {"offers.json", R"({"bagItems": ["ak"], "airDropItemNum": 65})", "offers.json: airDropItemNum"},
      {"offers.json", R"({"bagItems": ["ak"], "flyItems": [3]})", "offers.json: flyItems"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps one spoiled file from affecting the next. The wheel
    // file is left out of the copies, because a load can succeed without it.
    test::TempDir dir;
    for (const char* f : {"map.json", "zones.json", "bots.json", "world.json", "hud.json", "items.json", "startup.json",
                          "banned_words.json", "levels.json", "menu.json", "offers.json"})
      std::filesystem::copy_file(kData + "/" + f, dir.path() / f);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(dir.path() / c.file, std::ios::trunc) << c.text;
    ContentData d;
    // A marker value: if the loader wrote into the result before it had checked everything, a late
    // failure would leave this name changed.
    d.map.name = "untouched";
    std::string error;
    EXPECT_FALSE(content::load(dir.path().string(), d, error)) << c.file << ": " << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(d.map.name, "untouched") << "the previous content stays";
  }
  ContentData d;
  std::string error;
  // A directory that does not exist must give an ordinary error through the same string, not an
  // exception.
  EXPECT_FALSE(content::load("/nonexistent-valkor-data", d, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace valkor

namespace valkor {
namespace {

// Each level names a controller template and a scene by string, so both are looked up in a world
// that has the content installed. A wrong name would otherwise show up only when someone picked
// that level.
TEST(Content, ShippedLevelsAndServerSettingsLoad) {
  ContentData d;
  std::string error;
  ASSERT_TRUE(content::load(kData, d, error)) << error;
  ASSERT_EQ(d.levels.size(), 9u);
  test::TestWorld tw;
  content::install(tw.world(), d);
  for (size_t i = 0; i < d.levels.size(); ++i) {
    const LevelData& l = d.levels[i];
    EXPECT_NE(tw->findTemplate(l.controller), nullptr) << l.name;
    EXPECT_TRUE(tw->hasScene(l.scene)) << l.name;
    // The first six levels follow the order of the mode states, so a level's index can stand for
    // its preset. Inserting a level among them would shift that mapping; new levels belong after
    // them.
    if (i < 6) {
      EXPECT_EQ(l.controller, content::controllerTemplate(static_cast<ModelState>(i))) << "presets by mode state";
    }
  }
  // These two levels are reached by fixed index, so reordering the file would start the wrong
  // mode.
  EXPECT_EQ(d.levels[content::kTdmLevel].controller, content::kTdmTemplate);
  EXPECT_TRUE(d.levels[content::kDmLevel].teamChoice);
  // Team deathmatch sends team B to spawn point 1.
  EXPECT_GE(d.map.playerSpawns.size(), 2u);

  Tunables s = serverSettings();
  auto errors = s.readSettingsFile(kData + "/server.json");
  // The streamed errors[0] is evaluated only when the check fails, that is when the list has at
  // least one entry.
  EXPECT_TRUE(errors.empty()) << errors[0];
}

}  // namespace
}  // namespace valkor

namespace valkor {
namespace {

// The lucky wheel's file is the one content file a launch goes on without: a missing or malformed
// wheel.json leaves the wheel with its built-in settings, and the reason is kept for the log.
TEST(Content, TheWheelsPrizesLoadAndABadWheelFileKeepsTheBuiltInWheel) {
  // The shipped data is loaded first to show that a good wheel file gives eight entries and no
  // error, which the failing cases below are set against.
  ContentData shipped;
  std::string error;
  ASSERT_TRUE(content::load(kData, shipped, error)) << error;
  ASSERT_TRUE(shipped.wheel);
  EXPECT_EQ(shipped.wheel->allDatas.size(), 8u);
  EXPECT_TRUE(shipped.wheelError.empty());
  // One round has no wheel file at all, and the other has a file that parses but does not describe
  // a complete wheel. Both have to end the same way.
  for (const char* text : {"", R"({"allDatas": [{"奖品ID": 9, "产生概率": 10}]})"}) {
    test::TempDir dir;
    // Copies the JSON files found in the data directory instead of a fixed list, so a newly added
    // content file is picked up here without a change.
    for (const auto& f : std::filesystem::directory_iterator(kData))
      if (f.path().extension() == ".json" && f.path().filename() != "wheel.json")
        std::filesystem::copy_file(f.path(), dir.path() / f.path().filename());
    if (*text) std::ofstream(dir.path() / "wheel.json") << text;
    ContentData d;
    // The load as a whole succeeds, unlike with the other files. The caller has to look at `wheel`
    // to see whether prizes were read, and at `wheelError` for the reason if not.
    ASSERT_TRUE(content::load(dir.path().string(), d, error)) << error;
    EXPECT_FALSE(d.wheel) << text;
    EXPECT_FALSE(d.wheelError.empty()) << text;
  }
}

}  // namespace
}  // namespace valkor
