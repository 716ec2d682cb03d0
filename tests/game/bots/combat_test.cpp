#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/physics.h"
#include "game/bots/ai_character_shooter_nav.h"
#include "game/bots/ai_manager.h"
#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_manager.h"
#include "game/weapons/fps_item_equipment.h"
#include "game/world/character_sky_driving.h"
#include "net/network_manager.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

// A held item that records the game time of every trigger pull.
class PullRecorder : public FPSItemEquipment {
  VALKOR_COMPONENT(PullRecorder, FPSItemEquipment)

 public:
  std::vector<double> pulls;
  int releases = 0;
  void Trigger() override { pulls.push_back(world().time().time); }
  void OnTriggerRelease() override { ++releases; }
};

// A hosted match with one bot of the content's template at the origin, the host's player moved
// far away (and landed unless a test says otherwise) and characters added as targets.
struct Arena : test::HostedMatch {
  Arena() : test::HostedMatch({}, content()) {
    stepFrames(2);
    WorldScope s(world());
    if (CharacterSystem* p = player()) {
      p->object().transform.setPosition({400, 0, 400});
      if (auto* sky = p->getComponent<CharacterSkyDriving>()) sky->isGrounded = true;
    }
    SceneObject* o = world().instantiate(*world().findTemplate("Bot"), vec3{0, 0, 0}, quat::identity());
    NetworkManager::of(world()).spawn(o);
    bot = o->getComponent<AICharacterShooterNav>();
    bot->Fighting = true;
    // The registry answers a tag's first request with nothing.
    Valkor::of(world()).aiManager->FindTargetTag("Player");
    stepFrames(1);
  }
  static ContentData content() {
    ContentData d = content::minimal();
    d.bots = {{"Bot", 120, "", true, {}}};
    return d;
  }
  CharacterSystem* player() {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    return pm ? pm->PlayingCharacter.get() : nullptr;
  }
  CharacterSystem* target(vec3 at) {
    CharacterSystem* c = addCharacter(at);
    stepFrames(30);  // the registry refreshes a few times a second, for tags asked for
    return c;
  }
  // Steps until the bot's next decision step has run; the frames it took.
  int untilDecision() {
    float before = bot->timeTmp;
    for (int i = 1; i <= 600; ++i) {
      stepFrames(1);
      if (bot->timeTmp != before) return i;
    }
    return -1;
  }
  AICharacterShooterNav* bot = nullptr;
};

TEST(BotCombat, DecisionStepsAreEightFramesApartAndSpreadOverFrames) {
  Arena a;
  a.untilDecision();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.untilDecision(), 8) << "the first frame after 0.125 s";
  WorldScope s(a.world());
  a.bot->AIUpdateRate = 0;
  EXPECT_EQ(a.untilDecision(), 8) << "a rate of 0 counts as 8";

  // Bots started together take their steps at different offsets.
  for (int i = 0; i < 8; ++i) {
    SceneObject* o = a.world().instantiate(*a.world().findTemplate("Bot"), vec3{float(i), 0, 30}, quat::identity());
    NetworkManager::of(a.world()).spawn(o);
  }
  a.stepFrames(1);
  std::vector<float> starts;
  for (auto* nav : a.world().findObjectsOfType<AICharacterShooterNav>()) starts.push_back(nav->timeTmp);
  std::sort(starts.begin(), starts.end());
  EXPECT_GT(std::unique(starts.begin(), starts.end()) - starts.begin(), 4);
}

TEST(BotCombat, WithinDistanceKillOnlyStandOrStrafe) {
  Arena a;
  a.target({8, 0, 0});
  for (int i = 0; i < 60; ++i) {
    {
      WorldScope s(a.world());
      a.bot->aiTime = 0;  // a new manoeuvre at the next step
    }
    a.untilDecision();
    if (!a.bot->ObjectTarget) continue;
    EXPECT_LE(a.bot->aiState, 1) << "step " << i;
  }
  EXPECT_TRUE(a.bot->ObjectTarget) << "the visible target is held";
}

TEST(BotCombat, ATargetBeyondDistanceMoveToIsDroppedEvenInFiringRange) {
  Arena a;
  CharacterSystem* t = a.target({25, 0, 0});
  WorldScope s(a.world());
  a.bot->character->PrimaryWeaponDistance = 100;
  a.bot->ObjectTarget = &t->object();
  a.bot->PositionTarget = t->object().transform.position();
  a.untilDecision();
  EXPECT_FALSE(a.bot->ObjectTarget);
  EXPECT_EQ(a.bot->aiState, 0);
}

TEST(BotCombat, ABurstPullsTheTriggerEveryFrameThenWaitsTheAttackDelay) {
  Arena a;
  WorldScope s(a.world());
  auto* inv = a.bot->getComponent<CharacterInventory>();
  ASSERT_NE(inv, nullptr);
  auto* item = a.bot->object().addComponent<PullRecorder>();
  inv->FPSEquipment = item;
  a.bot->AIUpdateRate = 0.001f;  // no decision step interferes
  a.bot->timeTmp = static_cast<float>(a.world().time().time);
  double start = a.world().time().time;
  a.bot->Attack();
  a.bot->sprayTime = 3;
  a.bot->attackTemp = static_cast<float>(start) - 1;
  a.stepFrames(60 * 3 + 5);
  ASSERT_FALSE(item->pulls.empty());
  EXPECT_FALSE(a.bot->isShooting) << "the burst ended";
  EXPECT_LT(item->pulls.back(), start + 3 + 1e-4);
  EXPECT_GT(item->pulls.back(), start + 3 - 2.0 / 60);
  EXPECT_GE(item->pulls.size(), 178u) << "one pull per frame";
  float ended = a.bot->attackTemp;
  EXPECT_NEAR(ended, start + 3, 1.5 / 60);
  item->pulls.clear();
  a.bot->Attack();
  a.stepFrames(60);
  ASSERT_FALSE(item->pulls.empty());
  EXPECT_GT(item->pulls.front(), ended + 0.5) << "the next burst waits the attack delay";
  EXPECT_LT(item->pulls.front(), ended + 0.5 + 1.5 / 60);
}

TEST(BotCombat, FindingATargetWhileRoamingEndsTheFrame) {
  Arena a;
  a.target({5, 0, 0});
  WorldScope s(a.world());
  a.bot->ObjectTarget = nullptr;
  a.bot->targetDirection = {1, 0, 0};
  a.bot->object().transform.setRotation(quat::identity());
  a.bot->timeTmp = static_cast<float>(a.world().time().time) - 1;
  a.stepFrames(1);
  ASSERT_TRUE(a.bot->ObjectTarget);
  EXPECT_NEAR(a.bot->object().transform.rotation().w, 1.f, 1e-6) << "no turning in that frame";
  a.stepFrames(1);
  EXPECT_LT(a.bot->object().transform.rotation().w, 1.f - 1e-4) << "it turns the frame after";
}

TEST(BotCombat, AmongCandidatesAtEqualDistanceTheLaterInTheRegistryWins) {
  Arena a;
  CharacterSystem* t1 = a.target({6, 0, 0});
  CharacterSystem* t2 = a.target({-6, 0, 0});
  WorldScope s(a.world());
  a.bot->object().transform.setPosition({0, 0, 0});
  TargetCollector* list = Valkor::of(a.world()).aiManager->FindTargetTag("Player");
  ASSERT_NE(list, nullptr);
  SceneObject* later = nullptr;
  for (auto& r : list->Targets)
    if (r.get() == &t1->object() || r.get() == &t2->object()) later = r.get();
  EXPECT_EQ(a.bot->findTarget(), later);
  t1->IsAlive = false;
  t2->IsAlive = false;
  EXPECT_EQ(a.bot->findTarget(), nullptr) << "the dead are no candidates";
}

TEST(BotCombat, CanSeeTargetNeedsTheTargetsRootFirstOnTheRay) {
  Arena a;
  CharacterSystem* t = a.target({10, 0, 0});
  WorldScope s(a.world());
  a.bot->setEnabled(false);  // it stands where it is put
  a.bot->object().transform.setPosition({0, 0, 0});
  t->object().transform.setPosition({10, 0, 0});
  vec3 eye = a.bot->Pointer->transform.position();
  EXPECT_TRUE(a.bot->canSeeTarget(eye, &t->object()));
  CharacterSystem* between = a.addCharacter({5, 0, 0});
  a.stepFrames(1);
  EXPECT_FALSE(a.bot->canSeeTarget(eye, &t->object())) << "another character in the way";
  between->object().transform.setPosition({5, 0, 50});
  SceneObject* wall = a.world().createObject("wall");
  wall->transform.localPosition = {5, 1, 0};
  wall->addComponent<BoxCollider>()->size = {1, 6, 6};
  a.stepFrames(1);
  EXPECT_FALSE(a.bot->canSeeTarget(eye, &t->object())) << "a wall in the way";
  EXPECT_EQ(a.bot->findTarget(), nullptr);
  a.bot->RushMode = true;
  EXPECT_EQ(a.bot->findTarget(), &t->object()) << "rush mode takes the unseen";
}

TEST(BotCombat, WithoutAPointerNoTarget) {
  Arena a;
  a.target({5, 0, 0});
  WorldScope s(a.world());
  a.bot->Pointer = nullptr;
  EXPECT_EQ(a.bot->findTarget(), nullptr);
}

TEST(BotCombat, RoamingPointsLieInsideTheCircleAsItCloses) {
  Arena a;
  WorldScope s(a.world());
  BattleRoyaleGamePlay* br = a.controller();
  ASSERT_NE(br, nullptr);
  br->CentreArea = vec3{20, 0, -10};
  for (float radius : {80.f, 30.f, 5.f}) {
    br->Radius = radius;
    for (int i = 0; i < 200; ++i) {
      vec3 p = a.bot->getRandomGo();
      EXPECT_LE(distance(vec3{p.x, 0, p.z}, vec3{20, 0, -10}), radius + 1e-3f);
      EXPECT_EQ(p, a.bot->positionMoveTmp);
    }
  }
}

TEST(BotCombat, BotsArePassiveUntilThePlayerHasLanded) {
  Arena a;
  a.target({5, 0, 0});
  {
    WorldScope s(a.world());
    auto* sky = a.player()->getComponent<CharacterSkyDriving>();
    ASSERT_NE(sky, nullptr);
    sky->isGrounded = false;
    a.bot->ObjectTarget = nullptr;
  }
  float before = a.bot->timeTmp;
  a.stepFrames(60);
  EXPECT_EQ(a.bot->timeTmp, before) << "no decision step";
  EXPECT_FALSE(a.bot->ObjectTarget);
  {
    WorldScope s(a.world());
    a.player()->IsAlive = false;  // the host's character is gone: the bots fight on
  }
  a.stepFrames(20);
  EXPECT_TRUE(a.bot->ObjectTarget);
}

}  // namespace
}  // namespace valkor

#include "engine/navigation.h"
#include "engine/navmesh_cache.h"
#include "game/bots/bot_navigation.h"
#include "support/test_world.h"

namespace valkor {
namespace {

TEST(BotNavigationMesh, PathsGoAroundAnObstacleAndTheMeshIsTheWorldsQuery) {
  test::TestWorld tw;
  NavMeshCache::shared().clearMemory();  // this test's mesh is built, not taken from another's
  auto* nav = tw->createObject("BotNavigation")->addComponent<BotNavigation>();
  nav->Geometry.addGround({0, 0, 0}, 30);
  nav->Geometry.addBox({0, 1, 0}, {4, 2, 16});
  ASSERT_TRUE(nav->build());
  EXPECT_TRUE(tw.logged("navigation mesh built in"));
  std::vector<vec3> corners;
  ASSERT_TRUE(navMeshQuery(tw.world()).path({-10, 0, 0}, {10, 0, 0}, corners));
  ASSERT_GT(corners.size(), 2u) << "not the straight line through the box";
  for (size_t i = 0; i + 1 < corners.size(); ++i)
    for (int k = 0; k <= 20; ++k) {
      vec3 p = corners[i] + (corners[i + 1] - corners[i]) * (k / 20.f);
      EXPECT_FALSE(std::abs(p.x) < 2 && std::abs(p.z) < 8) << "through the box at " << p.x << " " << p.z;
    }
  ASSERT_NE(nav->crowd(), nullptr);

  // A failed build keeps what the world had.
  nav->Geometry = {};
  EXPECT_FALSE(nav->build());
  EXPECT_TRUE(navMeshQuery(tw.world()).path({-10, 0, 0}, {10, 0, 0}, corners));
  EXPECT_GT(corners.size(), 2u);
}

// The crowd steers CrowdUpdateRate times a second, each step covering the frames since the last;
// 0 or less steers every frame. An agent accelerating from rest changes its velocity at each step
// and only then.
TEST(BotNavigationMesh, TheCrowdSteersAtItsRateAndEveryFrameAtZeroOrLess) {
  test::TestWorld tw;
  auto* nav = tw->createObject("BotNavigation")->addComponent<BotNavigation>();
  nav->Geometry.addGround({0, 0, 0}, 30);
  ASSERT_TRUE(nav->build());
  NavCrowd* crowd = nav->crowd();
  ASSERT_NE(crowd, nullptr);
  struct Case {
    float rate;
    int framesPerStep;
  };
  for (Case c : {Case{10, 6}, Case{20, 3}, Case{0, 1}, Case{-5, 1}}) {
    nav->CrowdUpdateRate = c.rate;
    int agent = crowd->add({-10, 0, 0}, {});
    ASSERT_GE(agent, 0);
    ASSERT_TRUE(crowd->setTarget(agent, {10, 0, 0}));
    std::vector<int> changed;
    vec3 last = crowd->velocity(agent);
    for (int f = 1; f <= 24; ++f) {
      tw.stepFrames(1);
      vec3 v = crowd->velocity(agent);
      if ((v - last).magnitude() > 1e-6f) changed.push_back(f);
      EXPECT_EQ(nav->stepDueWithin(1 / 60.0), (f + 1) % c.framesPerStep == 0) << c.rate << " frame " << f;
      last = v;
    }
    ASSERT_GE(changed.size(), 24u / c.framesPerStep - 2) << c.rate;  // the path may take a step
    for (int f : changed) EXPECT_EQ(f % c.framesPerStep, 0) << c.rate << " changed at frame " << f;
    crowd->remove(agent);
  }
}

}  // namespace
}  // namespace valkor

#include "game/core/game_manager.h"

namespace valkor {
namespace {

TEST(BotCombat, TheTemplatesSettingsFollowTheDifficulty) {
  ContentData d = Arena::content();
  BotCombatData easy, difficult;
  easy.accuracy = 0.3f;
  easy.updateRate = 4;
  difficult.accuracy = 0.9f;
  difficult.updateRate = 10;
  difficult.distanceMoveTo = 90;
  d.bots[0].levels = {easy, difficult};  // a short list repeats its last entry
  test::HostedMatch m({}, d);
  m.stepFrames(2);
  struct Case {
    ModelState mode;
    float accuracy, rate, moveTo;
  };
  for (Case c : {Case{ModelState::OrdinaryEas, 0.3f, 4, 60}, Case{ModelState::OrdinaryOrd, 0.9f, 10, 90},
                 Case{ModelState::OrdinaryDif, 0.9f, 10, 90}, Case{ModelState::AloneEas, 0.3f, 4, 60}}) {
    WorldScope s(m.world());
    Valkor::of(m.world()).gameManager->modelstate = c.mode;
    SceneObject* o = m.world().instantiate(*m.world().findTemplate("Bot"), vec3{0, 0, 0}, quat::identity());
    NetworkManager::of(m.world()).spawn(o);
    m.stepFrames(1);
    auto* nav = o->getComponent<AICharacterShooterNav>();
    EXPECT_FLOAT_EQ(nav->Accuracy, c.accuracy) << static_cast<int>(c.mode);
    EXPECT_FLOAT_EQ(nav->AIUpdateRate, c.rate);
    EXPECT_FLOAT_EQ(nav->DistanceMoveTo, c.moveTo);
  }
}

}  // namespace
}  // namespace valkor

namespace valkor {
namespace {

// A dead bot's agent leaves the crowd, so that the living neither steer around it nor pay for it;
// brought back to life, the bot joins again where it stands, and a new crowd it joins afresh.
TEST(BotCombat, ADeadBotLeavesTheCrowdAndJoinsAgainAlive) {
  Arena a;
  WorldScope s(a.world());
  // The test scene has no mesh of its own: a ground for the bot, built when the component starts.
  BotNavigation* nav = nullptr;
  {
    World::Batch batch(a.world());
    nav = a.world().createObject("BotNavigation")->addComponent<BotNavigation>();
    nav->Geometry.addGround({0, 0, 0}, 50);
  }
  a.stepFrames(30);
  NavCrowd* crowd = nav->crowd();
  ASSERT_NE(crowd, nullptr);
  ASSERT_EQ(crowd->activeAgents(), 1);
  CharacterSystem* c = a.bot->character.get();
  c->IsAlive = false;
  a.stepFrames(1);
  EXPECT_EQ(crowd->activeAgents(), 0);
  EXPECT_EQ(a.bot->desiredVelocity().magnitude(), 0.f);
  c->IsAlive = true;
  a.stepFrames(30);
  EXPECT_EQ(crowd->activeAgents(), 1);
  // A mesh built again comes with a new crowd, which the bot joins in turn.
  ASSERT_TRUE(nav->build());
  a.stepFrames(2);
  EXPECT_EQ(nav->crowd()->activeAgents(), 1);
}

}  // namespace
}  // namespace valkor
