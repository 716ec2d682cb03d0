/*
 * Follows a summoned crate from its appearance near the player, through its release and landing,
 * to the offer and its removal. The distance rules are checked on a bare object, the rest in a
 * match whose fixture builds a crate template with a smoke marker. The crate is placed while it is
 * being created, so the local player's name must be set before summon is called. After that the
 * tests advance time for the delayed steps and move the player to open, close and re-arm the
 * offer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/bots/ai_manager.h"
#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/hud/fly_btn_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "game/world/fly_drop_mgr.h"
#include "platform/services.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

TEST(FlyDrop, TheOfferOpensWithinOneUnitLessAndReArmsHalfAUnitBeyond) {
  FlyDropMgr d;  // distance 4
  struct Case {
    float d;
    bool opens, rearms;
  };
  // With a distance of 4 the offer opens up to and including 3 and re-arms from 4.5 on. In the gap
  // between, neither happens, so a player hovering near one limit cannot make it open again and
  // again.
  for (const Case& c : std::vector<Case>{
           {0, true, false}, {3, true, false}, {3.01f, false, false}, {4.49f, false, false}, {4.5f, false, true}}) {
    EXPECT_EQ(d.opensAt(c.d), c.opens) << c.d;
    EXPECT_EQ(d.rearmsAt(c.d), c.rearms) << c.d;
  }
}

// An item match with a summoned-crate template ("TestDropBox": kinematic body, smoke marker) and
// the scene's flying offer.
struct Summoned : test::ItemMatch {
  WorldScope scope{world()};
  SceneObject* proto = nullptr;
  FlyBtnManager* fly = nullptr;
  Summoned() {
    stepFrames(5);
    proto = world().createTemplate("TestDropBox");
    auto* body = proto->addComponent<Rigidbody>();
    body->isKinematic = true;
    auto* d = proto->addComponent<FlyDropMgr>();
    d->smoke = world().createTemplate("TestSmoke");
    d->smoke->tag = "TestSmoke";
    // The bots' target lists are made on first demand, as in a match that has bots.
    if (AIManager* ai = Valkor::of(world()).aiManager.get()) ai->FindTargetTag("Player");
    stepFrames(1);
    fly = FlyBtnManager::_Instance(world());
    EXPECT_NE(fly, nullptr) << "the scene has the flying offer";
  }
  void markLocal() { UnityCallSDK::Instance()->player = player()->object().name; }
  // Starts the copy at scale zero, so a later scale of 1 shows that the crate set it itself. No
  // frame runs in here.
  FlyDropMgr* summon() {
    SceneObject* o = world().instantiate(*proto);
    o->transform.localScale = vec3::zero();
    return o->getComponent<FlyDropMgr>();
  }
  int smokes() {
    int n = 0;
    // The template carries the same tag as its copies and must be left out.
    for (SceneObject* x : world().findObjectsWithTag("TestSmoke")) n += !x->isTemplate();
    return n;
  }
  // The stored counter rises by one with each opening of the offer, so it also reveals an opening
  // that the panel's visibility would hide.
  int passivity() { return platform(world()).prefs->getInt("PassivityShowFlyBtn"); }
};

TEST(FlyDrop, TheCrateAppearsAboveAndAheadOfThePlayerInItsOwnFrame) {
  Summoned m;
  m.markLocal();
  Transform& p = m.player()->object().transform;
  // Turned a quarter, the player faces along x. A crate placed 10 units along the world's z
  // instead would fail the check on x below.
  p.localRotation = quat::euler({0, 90, 0});
  FlyDropMgr* d = m.summon();
  ASSERT_NE(d, nullptr);
  vec3 expected = p.transformPoint({0, 10, 10});
  vec3 at = d->transform().position();
  EXPECT_NEAR(at.x, expected.x, 1e-3);
  EXPECT_NEAR(at.y, expected.y, 1e-3);
  EXPECT_NEAR(at.z, expected.z, 1e-3);
  EXPECT_NEAR(std::abs(at.x - p.position().x), 10, 1e-3) << "ahead along the way the player faces";
  // Without a parent the crate no longer follows the player's movements.
  EXPECT_EQ(d->object().parent(), nullptr) << "detached again";
  EXPECT_FALSE(d->check);
  m.stepSeconds(0.3);
  EXPECT_TRUE(d->check) << "released after 0.2 s";
  EXPECT_FALSE(d->rig->isKinematic);
  EXPECT_EQ(d->transform().localScale, (vec3{1, 1, 1}));
}

TEST(FlyDrop, WithoutTheLocalPlayerTheCrateStaysAndNeverOffers) {
  Summoned m;
  UnityCallSDK::Instance()->player = "somebody else";
  FlyDropMgr* d = m.summon();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->transform().position(), vec3::zero());
  // Marks the crate as landed by hand and puts the player half a unit away, so the name is the one
  // condition left that can hold the offer back.
  d->statCheck = true;
  m.player()->object().transform.setPosition({0.5f, 0, 0});
  m.stepFrames(3);
  EXPECT_FALSE(m.fly->panel()->activeSelf());
  EXPECT_EQ(m.passivity(), 0);
}

TEST(FlyDrop, ALandedCrateOpensTheOfferOnceUntilThePlayerWalksAway) {
  Summoned m;
  m.markLocal();
  FlyDropMgr* d = m.summon();
  ASSERT_NE(d, nullptr);
  m.stepSeconds(0.3);
  // Landed: the smoke marker comes 0.6 s after the first contact.
  d->onCollisionEnter(Collision{});
  EXPECT_FALSE(d->check);
  m.stepSeconds(0.7);
  EXPECT_TRUE(d->statCheck);
  EXPECT_EQ(m.smokes(), 1);
  // Fixed in place again, so that it does not fall from the spot where the distances are measured.
  d->rig->isKinematic = true;
  vec3 crate{40, 0, 40};
  d->transform().setPosition(crate);
  // Places the player dx units from the crate along x and gives the crate two frames to react.
  auto putPlayer = [&](float dx) {
    m.player()->object().transform.setPosition(crate + vec3{dx, 0, 0});
    m.stepFrames(2);
  };
  putPlayer(10);
  EXPECT_FALSE(m.fly->panel()->activeSelf());
  putPlayer(2);
  EXPECT_TRUE(m.fly->panel()->activeSelf());
  EXPECT_TRUE(PauseHolds::of(m.world()).held("fly"));
  EXPECT_EQ(m.passivity(), 1);
  // Closes the panel, so that a visible panel later can only mean a new opening.
  m.fly->HideFight();
  // Neither 2.5 nor 4.2 reaches the limit of 4.5, so returning to 2 must not open the offer again.
  // The 4.6 further down does reach it.
  putPlayer(2.5f);
  putPlayer(4.2f);
  putPlayer(2);
  EXPECT_FALSE(m.fly->panel()->activeSelf()) << "not re-armed inside 4.5 units";
  putPlayer(4.6f);
  putPlayer(2);
  EXPECT_TRUE(m.fly->panel()->activeSelf()) << "re-armed beyond 4.5 units";
  EXPECT_EQ(m.passivity(), 2);
  m.fly->HideFight();
  m.world().destroy(&d->object());
  m.stepFrames(2);
  EXPECT_EQ(m.smokes(), 0) << "the smoke goes with the crate";
}

}  // namespace
}  // namespace valkor
