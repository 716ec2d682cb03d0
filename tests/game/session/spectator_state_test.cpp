// The spectator's state as the page receives it: one JSON text per event, whatever the names hold.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics.h"
#include "game/character/character_system.h"
#include "game/items/item_data.h"
#include "game/items/world_item_index.h"
#include "game/session/spectator_state.h"
#include "game/weapons/explosion.h"
#include "game/weapons/fps_ray_active.h"
#include "game/world/air_drop.h"
#include "support/test_world.h"

namespace valkor {
namespace {

TEST(SpectatorState, OutsideTextStaysOneJsonTextWithoutLineBreaks) {
  SpectatorState s;
  // Two decimals are kept in the written text: 12.345 comes out as 12.35 below.
  s.time = 12.345;
  s.scene = "battle";
  // The five names cover multi-byte text, JSON's own special characters, line breaks with a
  // terminal escape, bytes that are not UTF-8 and page markup. The fourth name gives its length of
  // 5 explicitly: three letters and two stray bytes.
  const std::string names[] = {"苏友", "a\"b\\c", "line\nbreak\r\x1b[31m", std::string("bad\xff\xfe", 5), "</script><b>"};
  for (const std::string& n : names) {
    SpectatorCharacter c;
    c.name = n;
    c.x = 1.005f;
    c.yaw = 359.99f;
    s.characters.push_back(c);
  }
  s.kills.push_back({3, "", "line\nbreak"});
  s.placings.push_back({2, "苏友", 10});
  s.next = {true, 1, 2, 300};
  s.battleEnded = true;
  std::string text = spectatorJson(s);
  // JSON escapes both characters inside strings, so a raw one here would mean a name had split the
  // event's text in two.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  auto j = nlohmann::json::parse(text);
  ASSERT_EQ(j["characters"].size(), 5u);
  EXPECT_EQ(j["characters"][0]["name"], "苏友");
  EXPECT_EQ(j["characters"][1]["name"], "a\"b\\c");
  EXPECT_EQ(j["characters"][2]["name"], "line\nbreak\r\x1b[31m");
  // Each invalid byte is replaced on its own by U+FFFD, written EF BF BD, so two bad bytes give
  // two replacement characters and the rest of the name survives.
  EXPECT_EQ(j["characters"][3]["name"], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(j["characters"][4]["name"], "</script><b>");
  EXPECT_EQ(j["time"], 12.35);
  // Parts the state never set are written as null, while an empty list, as for the air drops
  // below, is still written as an array.
  EXPECT_TRUE(j["current"].is_null());
  EXPECT_EQ(j["next"]["r"], 300);
  EXPECT_EQ(j["winner"], "");
  EXPECT_TRUE(j["replay"].is_null());
  EXPECT_EQ(j["kills"][0]["killer"], "");
  EXPECT_TRUE(j["airDrops"].is_array());
}

// What lies and happens on the map: world items, crates, explosions and the shots since the last
// state, each written with its place.
TEST(SpectatorState, ItemsCratesExplosionsAndShotsAreGatheredAndWritten) {
  test::TestWorld tw;
  World& w = tw.world();
  SceneObject* shooter = w.createObject("Shooter");
  shooter->tag = "Player";
  shooter->addComponent<CharacterSystem>();
  auto* ray = shooter->addComponent<FPSRayActive>();
  SceneObject* wall = w.createObject("Wall");
  wall->transform.localPosition = {0, 0, 10};
  wall->addComponent<BoxCollider>();
  // The place goes only to the index; the object's own transform is left alone, so the x of -600
  // read back later is the index's position.
  auto addItem = [&](const char* key, vec3 at) {
    SceneObject* o = w.createObject("Item");
    auto* item = o->addComponent<ItemData>();
    item->setEnabled(false);
    item->key = key;
    WorldItemIndex::of(w).add(item, at);
  };
  addItem("ak", {3, 0, 4});
  addItem("medkit", {-600, 0, 2000});  // off the index's grid: still listed
  SceneObject* crate = w.createObject("Crate");
  crate->transform.localPosition = {20, 30, -5};
  crate->addComponent<AirDrop>()->setEnabled(false);
  SceneObject* blast = w.createObject("Blast");
  blast->transform.localPosition = {-7, 0, 8};
  auto* explosion = blast->addComponent<Explosion>();
  explosion->setEnabled(false);
  explosion->itemKey = "grenade";

  // The tracker exists before the shot is fired, and its first gather finds nothing, so the shot
  // counted later can only be the one fired in between.
  SpectatorTracker tracker(w);
  SpectatorState s;
  tracker.gather(s);
  EXPECT_TRUE(s.shots.empty()) << "nothing was fired";
  ray->ShootRay({0, 0, 0}, {0, 0, 1}, 1, 0, 0, 10, 50, 1, -1, 0);
  tw.stepFrames(1);
  tracker.gather(s);
  ASSERT_EQ(s.shots.size(), 1u);
  EXPECT_FLOAT_EQ(s.shots[0].tx, 0);
  EXPECT_NEAR(s.shots[0].tz, 9.5f, 0.01f) << "the ray ends on the wall";
  // The same state object is gathered into again, so two items rather than four also shows that
  // gathering replaces the lists instead of adding to them.
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].kind, "ak");
  EXPECT_EQ(s.items[1].kind, "medkit");
  ASSERT_EQ(s.airDrops.size(), 1u);
  EXPECT_FLOAT_EQ(s.airDrops[0].z, -5);
  ASSERT_EQ(s.explosions.size(), 1u);
  EXPECT_EQ(s.explosions[0].kind, "grenade");

  auto j = nlohmann::json::parse(spectatorJson(s));
  EXPECT_EQ(j["shots"][0]["tz"], 9.5);
  EXPECT_EQ(j["items"][1]["x"], -600);
  EXPECT_EQ(j["airDrops"][0]["kind"], "airdrop");
  EXPECT_EQ(j["explosions"][0]["x"], -7);

  // A shot shows once: the next state, a second later, has none.
  tw.stepFrames(60);
  tracker.gather(s);
  EXPECT_TRUE(s.shots.empty());
}

}  // namespace
}  // namespace valkor
