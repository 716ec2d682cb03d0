// The shipped content: every file in data/ loads and keeps the invariants the game relies on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/content/content.h"
#include "game/bots/enemy_spawner.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_spawner.h"
#include "game/netgame/server_settings.h"
#include "platform/desktop_plugin.h"
#include "game/character/human_character.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "game/world/airplane.h"
#include "game/world/airplane_spawner.h"

namespace valkor {
namespace {

const std::string kData = VALKOR_DATA_DIR;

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
  EXPECT_GE(d.map.enemySpawner.size.x * d.map.enemySpawner.size.z, 60 * 100.f);
  EXPECT_FALSE(d.map.playerSpawns.empty());
  // The plane crosses the map: it throws everyone out before it leaves.
  EXPECT_LE(d.world.ejectDistance, d.world.flyDistance);
  EXPECT_NEAR(d.world.ejectDistance, d.map.airplaneSpawnerRadius, d.map.halfSize);
  // Only the player's character has HPmax 100.
  for (const BotData& b : d.bots) EXPECT_NE(b.hpMax, 100) << b.templateName;
  for (const char* panel : {"InGameMenu", "Map", "Inventory", "Scoreboard", "Win", "Lose"}) {
    bool found = false;
    for (auto& p : d.hud.panels) found |= p.name == panel;
    EXPECT_TRUE(found) << panel;
  }

  std::string why;
  EXPECT_TRUE(DesktopPluginConfig::load(kData + "/plugin_standin.json", &why)) << why;
}

TEST(Content, TheBattleSceneHasWhatTheMatchNeeds) {
  ContentData d;
  std::string error;
  ASSERT_TRUE(content::load(kData, d, error)) << error;
  test::TestWorld tw;
  content::install(tw.world(), d);
  auto* player = tw->findTemplate(content::kPlayerTemplate);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->getComponent<HumanCharacter>()->HPmax, 100);
  EXPECT_EQ(player->tag, "Player");
  auto* plane = tw->findTemplate(content::kPlaneTemplate);
  ASSERT_NE(plane, nullptr);
  EXPECT_GE(plane->getComponent<Airplane>()->Seats.size(), 60u);
  for (int m = 0; m < 6; ++m) {
    auto* c = tw->findTemplate(content::controllerTemplate(static_cast<ModelState>(m)));
    ASSERT_NE(c, nullptr);
    auto* br = c->getComponent<BattleRoyaleGamePlay>();
    EXPECT_TRUE(br->AirplaneObject && br->SafeArea && br->DeadArea);
  }
  tw->loadScene(content::kBattleScene);
  tw.stepFrames(1);
  EXPECT_NE(tw->find("CentreOfBattle"), nullptr);
  EXPECT_NE(tw->findObjectOfType<AirplaneSpawner>(), nullptr);
  auto* spawner = tw->findObjectOfType<EnemySpawner>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->Objects.size(), d.bots.size());
  EXPECT_EQ(tw->findObjectsOfType<PlayerSpawner>().size(), d.map.playerSpawns.size());
}

TEST(Content, AMalformedFileIsAClearErrorAndNothingIsLoaded) {
  struct Case {
    const char* file;
    const char* text;
    const char* mentions;
  };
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
      {"levels.json", R"({"levels": []})", "no levels"},
      {"levels.json", R"({"levels": [{"LevelName": "L", "SceneName": "lobby", "GamePlayObject": "X"}]})", "a scene of its own"},
      {"levels.json", R"({"levels": [{"LevelName": "L", "SceneName": "s", "GamePlayObject": "X", "Type": 7}]})", "Type"},
      {"levels.json", R"({"levels": [{"LevelName": "L"}]})", "levels.json"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    for (const char* f : {"map.json", "zones.json", "bots.json", "world.json", "hud.json"})
      std::filesystem::copy_file(kData + "/" + f, dir.path() / f);
    std::ofstream(dir.path() / c.file, std::ios::trunc) << c.text;
    ContentData d;
    d.map.name = "untouched";
    std::string error;
    EXPECT_FALSE(content::load(dir.path().string(), d, error)) << c.file << ": " << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(d.map.name, "untouched") << "the previous content stays";
  }
  ContentData d;
  std::string error;
  EXPECT_FALSE(content::load("/nonexistent-valkor-data", d, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace valkor

namespace valkor {
namespace {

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
    if (i < 6) {
      EXPECT_EQ(l.controller, content::controllerTemplate(static_cast<ModelState>(i))) << "presets by mode state";
    }
  }
  EXPECT_EQ(d.levels[content::kTdmLevel].controller, content::kTdmTemplate);
  EXPECT_TRUE(d.levels[content::kDmLevel].teamChoice);
  // Team deathmatch sends team B to spawn point 1.
  EXPECT_GE(d.map.playerSpawns.size(), 2u);

  ServerSettings s;
  EXPECT_TRUE(s.loadFile(kData + "/server.json", error)) << error;
}

}  // namespace
}  // namespace valkor
