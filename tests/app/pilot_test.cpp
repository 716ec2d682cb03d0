// The pilot in process, on a small hosted match: what it does with a grenade when the enemy it
// fought goes behind cover.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics.h"
#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/match/battle_royale_game_play.h"
#include "game/weapons/fps_item_throw.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/vehicle.h"
#include "pilot.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

// The item content with a grenade whose blast reaches 8 units.
ContentData withGrenade() {
  ContentData d = test::itemContent();
  ItemDef g;
  g.key = g.name = "grenade";
  g.stack = true;
  g.hasEquip = true;
  g.equipType = 10;  // the grenade point
  g.autoEquip = true;
  g.hasThrow = true;
  g.fuse = 1;
  d.items.items.push_back(g);
  return d;
}

// The host's player on the ground after the battle started, a rifle in its hands and grenades in
// its inventory, an enemy in front of it; the pilot plays it through the input seam.
struct Cover : test::ItemMatch {
  WorldScope scope{world()};
  Pilot pilot{world(), 7};
  CharacterSystem* enemy = nullptr;
  static constexpr vec3 kHere{300, 0, 300};

  Cover() : test::ItemMatch(withGrenade()) {
    // Out of sight until a test brings it; with it alive the battle is not won at its start.
    enemy = addCharacter(kHere + vec3{0, 0, 200}, 250, "enemy");
    startBattle();
    HumanCharacter* p = player();
    if (auto* d = p->getComponent<CharacterDriver>(); d && d->CurrentVehicle) d->OutVehicle();
    p->object().transform.setPosition(kHere);
    if (auto* sky = p->getComponent<CharacterSkyDriving>()) sky->isGrounded = true;
    // The zone closes around the fight, so the pilot has no reason to walk off.
    if (BattleRoyaleGamePlay* br = controller()) br->CentreArea = kHere;
    inventory()->AddItemByItemData(item("ak"), 1, 30, -1);
    inventory()->AddItemByItemData(item("ammo"), 90, -1, -1);
    stepFrames(2);
  }
  void give(int grenades) {
    if (grenades > 0) inventory()->AddItemByItemData(item("grenade"), grenades, -1, -1);
    stepFrames(2);
  }
  int grenadesHeld() {
    int n = 0;
    for (const ItemStack& s : inventory()->Items)
      if (s && s->Item && s->Item->key == "grenade") n += s->Num;
    return n;
  }
  // Frames with the pilot's hands fed before each, for `seconds` of game time.
  void play(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) {
      pilot.beforeFrame();
      world().step();
    }
  }
  // The enemy stands in plain sight at `distance` in front of the player long enough to be seen,
  // then steps behind a wall that stands between the two.
  void stageCover(float distance) {
    vec3 here = player()->transform().position();
    if (!wall) {
      wall = world().createObject("wall");
      wall->addComponent<BoxCollider>()->size = {8, 3, 1};
    }
    wall->transform.localPosition = here + vec3{0, -50, 0};  // out of the way while it is seen
    enemy->object().transform.setPosition(here + vec3{0, 0, distance});
    play(0.6);
    wall->transform.localPosition = here + vec3{0, 1.5f, distance - 2};
    enemy->object().transform.setPosition(here + vec3{1, 0, distance});
  }
  SceneObject* wall = nullptr;
  int throws() { return static_cast<int>(linesOf("throw").size()); }
};

TEST(PilotGrenade, AnEnemyBehindCoverNearByGetsAGrenadeAtMostEveryFourSecondsAndTheRifleComesBack) {
  Cover m;
  m.give(3);
  ASSERT_EQ(m.grenadesHeld(), 3);
  m.stageCover(9);
  m.play(3);
  ASSERT_EQ(m.throws(), 1) << "one throw, then the wait between two throws";
  EXPECT_EQ(m.linesOf("throw")[0], "\"player\" grenade");
  EXPECT_EQ(m.grenadesHeld(), 2);
  EXPECT_EQ(m.linesOf("explode").size(), 1u);
  EXPECT_LT(m.enemy->HP.get(), 250) << "the blast reaches behind the wall";
  FPSItemEquipment* held = m.inventory()->FPSEquipment.get();
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held->as<FPSWeaponEquipment>(), nullptr) << "the rifle is back in the hands";
  // The same again within the four seconds: the second grenade waits for them to pass.
  m.stageCover(9);
  m.play(0.4);
  EXPECT_EQ(m.throws(), 1);
  m.play(2.5);
  EXPECT_EQ(m.throws(), 2);
  EXPECT_EQ(m.grenadesHeld(), 1);
}

TEST(PilotGrenade, NoThrowAtAnEnemyFarBehindCoverOrWithoutAGrenade) {
  struct Case {
    const char* what;
    float distance;
    int grenades;
  };
  for (const Case& c : {Case{"far behind cover", 20, 2}, Case{"no grenade", 9, 0}}) {
    SCOPED_TRACE(c.what);
    Cover m;
    m.give(c.grenades);
    m.stageCover(c.distance);
    m.play(3);
    EXPECT_EQ(m.throws(), 0);
    EXPECT_EQ(m.grenadesHeld(), c.grenades);
  }
}

}  // namespace
}  // namespace valkor
