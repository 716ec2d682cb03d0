// Loot in the world: treasure boxes, breakables, the dead bot's table, dropped backpacks, and the
// small world objects (placing areas, car damage, interaction triggers).

#include <gtest/gtest.h>

#include "engine/physics.h"
#include "game/core/valkor.h"
#include "game/character/human_character.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_data.h"
#include "game/items/item_drop_after_dead.h"
#include "game/world/car_damage.h"
#include "game/world/item_backpack.h"
#include "game/world/object_trigger.h"
#include "game/world/placing_area.h"
#include "game/world/seat.h"
#include "game/world/treasure_box.h"
#include "game/world/vehicle.h"
#include "support/item_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The rate sets how high the draw must be, and these rows pin the edges. At 0.5 the step lies
// between 49 and 50, at 1 even a draw of 0 passes, and at 0 a draw of 99 still drops, so a zero
// rate does not mean never.
TEST(Loot, TheDrawDropsAtOrAboveTheThreshold) {
  struct Case {
    int r;
    float rate;
    bool drops;
  };
  for (Case c : {Case{0, 1.f, true}, Case{49, 0.5f, false}, Case{50, 0.5f, true}, Case{98, 0.f, false},
                 Case{99, 0.f, true}}) {
    EXPECT_EQ(lootDraws(c.r, c.rate), c.drops) << c.r << " at " << c.rate;
  }
  // One pass over 0 to 99 takes each draw once. The draws 50 to 99 pass, which makes a rate of 0.5
  // exactly half.
  int drops = 0;
  for (int r = 0; r < 100; ++r) drops += lootDraws(r, 0.5f);
  EXPECT_EQ(drops, 50);
}

// The scope is a member, so the world stays current for as long as the fixture lives and the tests
// need not open one. It is built after the base, whose world() it uses.
struct LootMatch : test::ItemMatch {
  WorldScope scope{world()};
  SceneObject* spawn(const char* templ, vec3 at) {
    SceneObject* o = world().instantiate(*world().findTemplate(templ), at, quat::identity());
    NetworkManager::of(world()).spawn(o);
    return o;
  }
  // An ItemData with the right key but net id 0 has not been spawned on the network and is passed
  // over. The result is the first match or null, so a caller must know the item is there before
  // reading from it.
  ItemData* lying(const std::string& key) {
    for (ItemData* d : world().findObjectsOfType<ItemData>())
      if (d->key == key && d->identity()->netId != 0) return d;
    return nullptr;
  }
};

TEST(Loot, ABoxDropsOneOfItsItemsOnTheGroundOrAboveItselfOverAHole) {
  LootMatch m;
  auto* box = m.spawn("TreasureBox", {10, 0, 10})->getComponent<TreasureBox>();
  // One hit of 200 exceeds the 40 points, so the box breaks at once, and a table of one item
  // leaves the draw no choice.
  box->HPmax = box->HP = 40;
  box->Item = {m.item("helmet")};
  // Below the ground plane there is no ground within reach: the drop stays one unit above the box.
  auto* deep = m.spawn("TreasureBox", {-10, -50, 10})->getComponent<TreasureBox>();
  deep->HPmax = deep->HP = 40;
  deep->Item = {m.item("ammo")};
  m.stepFrames(1);
  box->ApplyDamage(200, vec3::up(), -1, 0);
  deep->ApplyDamage(200, vec3::up(), -1, 0);
  m.stepFrames(2);
  ItemData* helmet = m.lying("helmet");
  ASSERT_NE(helmet, nullptr);
  EXPECT_NEAR(helmet->transform().position().y, 0.1f, 1e-4) << "the ground point plus the offset";
  ItemData* ammo = m.lying("ammo");
  ASSERT_NE(ammo, nullptr);
  EXPECT_NEAR(ammo->transform().position().y, -49.f, 1e-4);
  EXPECT_EQ(ammo->Quantity.get(), 30) << "a box spawns the definition's own stack";
  EXPECT_EQ(m.count("loot TreasureBox helmet x1"), 1);
}

TEST(Loot, ABreakableAlwaysDropsItsOneEntryAndAnEmptyTableNothing) {
  LootMatch m;
  auto* brk = m.spawn("Breakable", {5, 0, -5})->getComponent<BreakableObject>();
  brk->HPmax = brk->HP = 20;
  brk->Drops = {{m.item("ammo"), 30}};
  // This one keeps an empty table and takes the same damage, so the single loot line counted at
  // the end must come from the other.
  auto* bare = m.spawn("Breakable", {-5, 0, -5})->getComponent<BreakableObject>();
  bare->HPmax = bare->HP = 20;
  m.stepFrames(1);
  brk->ApplyDamage(50, vec3::up(), -1, 0);
  bare->ApplyDamage(50, vec3::up(), -1, 0);
  m.stepFrames(2);
  ASSERT_EQ(m.worldItems("ammo"), 1);
  EXPECT_EQ(m.lying("ammo")->Quantity.get(), 30);
  EXPECT_EQ(m.linesOf("loot").size(), 1u);
}

TEST(Loot, ADeadBotLeavesTwoItemsOfItsTableAndAShortTableOnlyTheFirst) {
  LootMatch m;
  CharacterInventory* bot = m.addBot({20, 0, 20}, "Looty");
  auto* drop = bot->object().addComponent<ItemDropAfterDead>();
  // Only the second of the two draws is certain, so ammo is checked by key while the first item
  // shows up only in the number of loot lines.
  drop->Item = {m.item("pistol"), m.item("ak"), m.item("m4"), m.item("helmet"), m.item("bandage"), m.item("ammo")};
  drop->DropNum = {1, 1, 1, 1, 3};  // the last entry's count is missing: 1
  drop->DropItem();
  m.stepFrames(1);
  EXPECT_EQ(m.worldItems("ammo"), 1) << "the second pool holds the sixth entry alone";
  EXPECT_EQ(m.linesOf("loot").size(), 2u);
  EXPECT_EQ(m.lying("ammo")->Quantity.get(), 1);

  // Two entries do not reach the second pool. The log keeps the two lines from before, so one more
  // drop makes three.
  drop->Item = {m.item("bandage"), m.item("bandage")};
  drop->DropNum = {4, 4};
  drop->DropItem();
  m.stepFrames(1);
  EXPECT_EQ(m.linesOf("loot").size(), 3u);
  drop->Item.clear();
  drop->DropItem();
  EXPECT_EQ(m.linesOf("loot").size(), 3u) << "an empty table drops nothing";
}

TEST(Loot, ABackpackCarriesOneCharactersStacksToAnother) {
  LootMatch m;
  CharacterInventory* inv = m.inventory();
  HumanCharacter* p = m.player();
  // The m4 goes in as one piece with the tag 30 and no shortcut (-1), the ammo as a stack of 60.
  // Both sets of numbers must come out again at the finder.
  inv->AddItemByItemData(m.item("m4"), 1, 30, -1);
  inv->AddItemByItemData(m.item("ammo"), 60, -1, -1);
  auto* droper = p->getComponent<CharacterItemDroper>();
  ASSERT_NE(droper, nullptr);
  droper->DropItem();
  m.stepFrames(1);
  ASSERT_EQ(m.worldItems("backpack-drop"), 0) << "a living character drops no backpack";
  p->HP = 0;
  m.stepFrames(1);
  // No frame passes between these two calls, and still only one backpack may come of them.
  droper->DropItem();
  droper->DropItem();
  m.stepFrames(1);
  ASSERT_EQ(m.worldItems("backpack-drop"), 1) << "once per death";
  auto* bag = m.lying("backpack-drop")->as<ItemBackpack>();
  // The text is read from the dead character after the drop, so this also needs the drop to leave
  // the inventory's own stacks in place.
  EXPECT_EQ(bag->SyncItemdata, inv->GetItemDataText());

  CharacterInventory* other = m.addBot(p->transform().position() + vec3{1, 0, 0}, "Finder");
  m.stepFrames(1);
  EXPECT_TRUE(other->pickupNearest());
  ASSERT_EQ(other->Items.size(), 2u);
  EXPECT_EQ(other->Items[0]->Item->key, "m4");
  EXPECT_EQ(other->Items[0]->NumTag, 30);
  EXPECT_EQ(other->Items[0]->Shortcut, -1);
  EXPECT_EQ(other->GetItemNum(m.item("ammo")), 60);
  EXPECT_EQ(m.count("pickup Finder backpack-drop x1"), 1);
}

TEST(WorldObjects, PlacingKeysPairAnyToAny) {
  test::TestWorld w;
  auto* area = w->createObject("area")->addComponent<PlacingArea>();
  using Keys = std::vector<std::string>;
  EXPECT_FALSE(area->KeyPairChecker(Keys{"A"}));
  EXPECT_TRUE(area->KeyPairChecker(Keys{""}));
  // One shared key is enough: "C" finds no partner, but "B" does. An empty list shares nothing
  // with these two and is refused, yet it passes once the area's own list is empty too.
  area->KeyPair = {"A", "B"};
  EXPECT_TRUE(area->KeyPairChecker(Keys{"C", "B"}));
  EXPECT_FALSE(area->KeyPairChecker(Keys{}));
  area->KeyPair.clear();
  EXPECT_TRUE(area->KeyPairChecker(Keys{}));
  area->onStart();
  EXPECT_EQ(area->KeyPair, Keys{""}) << "an empty list becomes one empty key";
}

TEST(WorldObjects, ACarHitsInProportionToItsSpeedUpToAByte) {
  test::TestWorld w;
  auto* car = w->createObject("car")->addComponent<Vehicle>();
  car->object().addComponent<Rigidbody>();
  auto* seat = w->createObject("seat", &car->object())->addComponent<Seat>();
  car->Seats = {seat};
  auto* dmg = w->createObject("bumper", &car->object())->addComponent<CarDamage>();
  dmg->Root = car;
  struct Case {
    float speed;
    int damage;
  };
  // Damage is ten per unit of speed, cut at 255: 2.5 gives 25, while 30 would give 300. The last
  // row is far beyond the range of an int, so the cut has to come before the conversion from
  // float.
  for (Case c : {Case{30, 255}, Case{2.5f, 25}, Case{0, 0}, Case{1e30f, 255}}) {
    DamagePackage p = dmg->makePackage({0, 0, c.speed});
    EXPECT_EQ(p.Damage, c.damage) << c.speed;
    EXPECT_EQ(p.ID, -1) << "no driver";
    EXPECT_EQ(p.Team, 3);
  }
  // The direction is twice the velocity and is not cut: 30 becomes 60 although the damage at that
  // speed is already at its limit.
  EXPECT_EQ(dmg->makePackage({0, 0, 30}).Direction, (vec3{0, 0, 60}));
}

TEST(WorldObjects, ATriggerForgetsACharacterThatWalkedAway) {
  test::TestWorld w;
  auto* trigger = w->createObject("trigger")->addComponent<ObjectTrigger>();
  SceneObject* who = w->createObject("who");
  auto* door = w->createObject("door")->addComponent<DoorFrame>();
  auto* opener = w->createObject("opener")->addComponent<DoorOpener>();
  opener->Door = door;
  w.stepFrames(1);
  // The character must survive one frame while it stands still, so that the loss after the move to
  // three units away is due to the distance.
  trigger->Pickup(who);
  w.stepFrames(1);
  EXPECT_TRUE(trigger->characterTemp);
  who->transform.setPosition({3, 0, 0});
  w.stepFrames(1);
  EXPECT_FALSE(trigger->characterTemp);
  // Each call flips the door, so the same character opens it and then closes it.
  opener->Pickup(who);
  EXPECT_TRUE(door->IsOpen);
  opener->Pickup(who);
  EXPECT_FALSE(door->IsOpen);
}

}  // namespace
}  // namespace valkor
