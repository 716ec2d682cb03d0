/*
 * Checks the dropped crate's distance and scatter rules directly with tables of values, then plays
 * its offer through in a running match. The fixture builds the crate template and the panel, and
 * tests move the player around a spawned crate and run frames so that the crate notices. An offer
 * appears only when the player's object name matches the one held by UnityCallSDK, so it must be
 * set first. Taking the offer goes from the panel through the plugin's answer back to the crate,
 * which scatters its items and disappears.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/hud/air_package_panel.h"
#include "game/items/item_manager.h"
#include "game/netgame/game_network.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "game/world/air_drop.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

TEST(AirDrop, TheOfferReArmsOnlyInsideTheBandBeyondItsDistance) {
  struct Case {
    float d;
    bool rearms;
  };
  // For a distance of 3 the band lies between 4 and 5 with both ends excluded: 4.01 re-arms, 4.0
  // and 5.0 do not.
  for (const Case& c : std::vector<Case>{{3.5f, false}, {4.0f, false}, {4.01f, true}, {4.9f, true}, {5.0f, false}, {40, false}})
    EXPECT_EQ(AirDrop::rearms(c.d, 3), c.rearms) << c.d;
}

TEST(AirDrop, ScatterOffsetsStayWithinHalfTheCrateScale) {
  Random r(7);
  struct Case {
    float half;
    int lo, hi;
  };
  // The half size loses its fraction and its sign, and the upper end is exclusive: 2.9 and -2 both
  // act as 2 and give -2 to 1. Below 1 the offset is 0.
  for (const Case& c : std::vector<Case>{{0.5f, 0, 0}, {2, -2, 1}, {2.9f, -2, 1}, {-2, -2, 1}, {0, 0, 0}}) {
    std::set<int> seen;
    // At most four values are possible, so 400 draws are ample to reach both ends, and the fixed
    // seed makes the outcome repeatable. The set is sorted, so its first and last elements are the
    // extremes.
    for (int i = 0; i < 400; ++i) seen.insert(AirDrop::scatter(r, c.half));
    EXPECT_EQ(*seen.begin(), c.lo) << c.half;
    EXPECT_EQ(*seen.rbegin(), c.hi) << c.half;
  }
}

// An item match with a crate template "AirDropCrate" (parachute child, kinematic body) and the
// air-package panel.
struct Drops : test::ItemMatch {
  AirPackagePanel* panel = nullptr;
  Drops() {
    stepFrames(5);
    WorldScope s(world());
    SceneObject* crate = world().createTemplate("AirDropCrate");
    crate->addComponent<NetIdentity>();
    auto* body = crate->addComponent<Rigidbody>();
    // Keeps the crate where it is put, so the distances in the tests hold.
    body->isKinematic = true;
    auto* drop = crate->addComponent<AirDrop>();
    drop->Parachute = world().createObject("Parachute", crate);
    // Uses the scene's panel when there is one. Otherwise a minimal one is made, hidden at first
    // because the tests read its visibility as the offer.
    panel = AirPackagePanel::_Instance(world());
    if (!panel) {
      SceneObject* p = world().createObject("AirPackage");
      panel = p->addComponent<AirPackagePanel>();
      panel->airPackage = world().createObject("Body", p);
      panel->airPackage->setActive(false);
    }
    stepFrames(1);
  }
  // Goes through the network request as in a match and runs a frame so that the crate starts. Null
  // when the request yields nothing.
  AirDrop* spawn(vec3 at) {
    WorldScope s(world());
    SceneObject* o = Valkor::of(world()).gameNetwork->RequestSpawnObject(world().findTemplate("AirDropCrate"), at,
                                                                         quat::identity());
    stepFrames(1);
    return o ? o->getComponent<AirDrop>() : nullptr;
  }
  void markLocal() { UnityCallSDK::Instance()->player = player()->object().name; }
  // Moves the player in one jump, so distances in between are never seen by the crate.
  void putPlayer(vec3 at) { player()->object().transform.setPosition(at); }
};

TEST(AirDrop, OffersOnlyToTheLocalPlayerAndReArmsAfterWalkingAway) {
  Drops m;
  ASSERT_NE(m.player(), nullptr);
  // Far enough away that no offer opens before the test asks for it.
  vec3 crate = m.player()->transform().position() + vec3{20, 0, 0};
  AirDrop* d = m.spawn(crate);
  ASSERT_NE(d, nullptr);
  WorldScope s(m.world());
  UnityCallSDK::Instance()->player = "somebody else";
  m.putPlayer(crate + vec3{1, 0, 0});
  m.stepFrames(2);
  EXPECT_FALSE(d->unpackaged) << "not the local player's name";
  m.markLocal();
  m.stepFrames(2);
  EXPECT_TRUE(d->unpackaged);
  EXPECT_TRUE(m.panel->airPackage->activeSelf());
  EXPECT_TRUE(PauseHolds::of(m.world()).held("airpackage"));
  // Hiding releases the pause but leaves the crate marked as offered, which the next two moves
  // rely on.
  m.panel->Hide();
  EXPECT_FALSE(PauseHolds::of(m.world()).held("airpackage"));
  m.putPlayer(crate + vec3{9, 0, 0});
  m.stepFrames(2);
  EXPECT_TRUE(d->unpackaged) << "a jump straight past the band does not re-arm";
  // 4.5 is inside the band from 4 to 5; the 9 before was beyond it.
  m.putPlayer(crate + vec3{4.5f, 0, 0});
  m.stepFrames(2);
  EXPECT_FALSE(d->unpackaged);
}

TEST(AirDrop, AnEmptyItemListScattersRandomItemsOfTheWholeList) {
  Drops m;
  vec3 crate = m.player()->transform().position() + vec3{30, 0, 0};
  AirDrop* d = m.spawn(crate);
  ASSERT_NE(d, nullptr);
  WorldScope s(m.world());
  d->ItemNum = 12;
  // Called directly, without the offer, and with the item list left empty.
  d->Spawn();
  m.stepFrames(2);
  std::vector<std::string> lines = m.linesOf("airdrop");
  int items = 0;
  std::set<std::string> kinds;
  for (const std::string& l : lines)
    if (l.rfind("item ", 0) == 0) {
      ++items;
      // Cuts out the key between "item " and the next space, so a line beginning "item ak " gives
      // "ak".
      kinds.insert(l.substr(5, l.find(' ', 5) - 5));
    }
  EXPECT_EQ(items, 12);
  EXPECT_LT(kinds.size(), 12u) << "repeats allowed";
  ItemManager* im = Valkor::of(m.world()).itemManager.get();
  for (const std::string& k : kinds) EXPECT_NE(im->itemByKey(k), nullptr) << k;
}

TEST(AirDrop, TakingTheOfferScattersTheListedItemsAndRemovesTheCrate) {
  Drops m;
  vec3 crate = m.player()->transform().position() + vec3{20, 0, 0};
  AirDrop* d = m.spawn(crate);
  ASSERT_NE(d, nullptr);
  WorldScope s(m.world());
  // The empty entry in the middle must be skipped without stopping the item after it.
  d->Item = {Ref<ItemData>(m.item("ak")), Ref<ItemData>(), Ref<ItemData>(m.item("bandage"))};
  m.markLocal();
  m.putPlayer(crate + vec3{1, 0, 0});
  m.stepFrames(2);
  ASSERT_TRUE(d->unpackaged);
  m.panel->Get();
  EXPECT_TRUE(m.panel->airPackage->activeSelf()) << "not ready: the panel stays";
  // The first attempt came before the plugin was ready. Now the request goes out, and the items
  // follow once the plugin answers with the same id.
  m.plugin().ready("76");
  m.panel->Get();
  m.plugin().sdkCall("76");
  m.stepSeconds(0.5);
  EXPECT_EQ(m.worldItems("ak"), 1);
  EXPECT_EQ(m.worldItems("bandage"), 1);
  EXPECT_FALSE(PauseHolds::of(m.world()).held("airpackage"));
  int crates = 0;
  // Counts by template name, so that other crates the scene may hold do not matter.
  for (AirDrop* a : m.world().findObjectsOfType<AirDrop>()) crates += a->object().templateName() == "AirDropCrate";
  EXPECT_EQ(crates, 0);
}

}  // namespace
}  // namespace valkor
