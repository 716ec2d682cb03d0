// The first-person weapon (fire rate, ammunition, reloads, the offer), the hit-scan's rays, the
// third-person shot, explosions, projectiles and footsteps.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/physics.h"
#include "game/character/character_system.h"
#include "game/character/hit_mark.h"
#include "game/character/human_character.h"
#include "game/character/mobile_controller.h"
#include "game/character/player_input_controller.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/ui/player_hud_canvas.h"
#include "game/weapons/bullet.h"
#include "game/weapons/character_foot_step.h"
#include "game/weapons/effect_pool.h"
#include "game/weapons/explosion.h"
#include "game/weapons/fps_ray_active.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/weapons/item_weapon_equipment.h"
#include "game/weapons/projectile.h"
#include "game/weapons/projectile_move.h"
#include "support/item_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The host's player with a rifle in its hands.
struct Armed : test::ItemMatch {
  // Keeps the host's world current for as long as the fixture lives, so tests can call the weapon
  // directly. The base is built first, so world() is valid here.
  WorldScope scope{world()};
  CharacterInventory* inv = nullptr;
  FPSWeaponEquipment* weapon = nullptr;
  // Puts the item in the inventory, runs two frames and then takes whatever first-person weapon is
  // in hand. A key that gives no such weapon leaves weapon null, which is reported but does not
  // stop the test, so the dereference in the test body would fail next.
  explicit Armed(const std::string& key = "ak") {
    inv = inventory();
    EXPECT_NE(inv, nullptr);
    // The test holds the trigger itself: the pad's input would release it every frame.
    for (auto* input : world().findObjectsOfType<PlayerInputController>()) input->setEnabled(false);
    for (auto* input : world().findObjectsOfType<MobileController>()) input->setEnabled(false);
    inv->AddItemByItemData(item(key), 1, -1, -1);
    stepFrames(2);
    weapon = inv->FPSEquipment ? inv->FPSEquipment->as<FPSWeaponEquipment>() : nullptr;
    EXPECT_NE(weapon, nullptr);
  }
  int shots() const { return static_cast<int>(linesOf("shot").size()); }
  // False also when there is no HUD or panel, so a negative check says something only beside a
  // positive one in the same match.
  bool offerOpen() {
    PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
    return hud && hud->bulletPanel && hud->bulletPanel->activeSelf();
  }
};

TEST(FPSWeapon, FireRateAndHoldFire) {
  struct Case {
    const char* what;
    bool holdFire;
    int pressEvery;  // frames between presses; 0: held throughout
    int expected;
  };
  // 30 frames with a fire rate of 0.2 s: a shot needs 13 frames (12 are exactly 0.2 s, and the
  // test is strict).
  const Case cases[] = {
      {"held, automatic", true, 0, 3},
      {"held, single shot", false, 0, 1},
      {"pressed every other frame, single shot", false, 2, 3},
      {"pressed every other frame, automatic", true, 2, 3},
  };
  // A new match per case keeps the count of logged shots and the trigger state from carrying over.
  for (const Case& c : cases) {
    Armed m;
    FPSWeaponEquipment& w = *m.weapon;
    w.HoldFire = c.holdFire;
    w.FireRate = 0.2f;
    // Enough rounds that neither a reload nor the ammunition offer interrupts the 30 frames.
    w.Ammo = w.AmmoMax = 1000;
    // The last shot lies far in the past, so the first press fires at once. Held down, the shots
    // then fall on frames 0, 13 and 26; with presses on even frames they fall on 0, 14 and 28.
    // Both make three.
    w.timeTemp = -1e9;
    for (int f = 0; f < 30; ++f) {
      bool down = c.pressEvery == 0 || f % c.pressEvery == 0;
      down ? w.Trigger() : w.OnTriggerRelease();
      m.stepFrames(1);
    }
    EXPECT_EQ(m.shots(), c.expected) << c.what;
  }
  // Exactly FireRate after the last shot is not yet enough.
  Armed m;
  // No frame runs in this part, so the clock stands still and moving timeTemp alone sets the
  // elapsed time. Trigger fires within the call, and a tenth of a millisecond beyond the rate is
  // enough.
  FPSWeaponEquipment& w = *m.weapon;
  w.HoldFire = true;
  double now = m.world().time().time;
  w.timeTemp = now - w.FireRate;
  w.Trigger();
  EXPECT_EQ(m.shots(), 0);
  w.timeTemp = now - w.FireRate - 1e-4;
  w.Trigger();
  EXPECT_EQ(m.shots(), 1);
}

TEST(FPSWeapon, TheLastRoundOpensTheAmmunitionOfferOnceAndLaterShotsAreCancelled) {
  Armed m;
  FPSWeaponEquipment& w = *m.weapon;
  ASSERT_TRUE(w.ItemUsed);
  // The empty reserve is the premise: with rounds left in the inventory, the last round would lead
  // to a reload and not to the offer.
  ASSERT_EQ(m.inv->GetItemNum(w.ItemUsed.get()), 0);
  w.Ammo = 1;
  m.stepFrames(1);
  EXPECT_EQ(w.AmmoHave, 0);
  // Called directly instead of through Trigger. The magazine goes from 1 to 0 with nothing in
  // reserve, which opens the offer and stops the game clock.
  w.OnAction();
  EXPECT_EQ(w.Ammo, 0);
  EXPECT_TRUE(m.offerOpen());
  EXPECT_EQ(m.world().time().timeScale, 0);
  EXPECT_EQ(m.linesOf("shot").back(), "\"player\" ak ammo 0/0");
  // The offer must be closed before the next shots, or the later check could not tell a second
  // opening from the first one still showing.
  Valkor::of(m.world()).Hud->ClosedBulletPanel();
  EXPECT_EQ(m.world().time().timeScale, 1) << "closing the offer resumes the match";
  // The cancelled shots must write no line, so the count stays at the one real shot.
  for (int i = 0; i < 3; ++i) w.OnAction();
  EXPECT_EQ(m.shots(), 1) << "no rounds: the shot is cancelled";
  EXPECT_FALSE(m.offerOpen()) << "the offer opens once";
  EXPECT_FALSE(w.Reload()) << "nothing to load";
}

TEST(FPSWeapon, AReloadTakesWhatTheReserveHoldsAndOpensTheOfferWhenItRunsShort) {
  Armed m;
  FPSWeaponEquipment& w = *m.weapon;
  // The clip would allow 30 rounds but the reserve holds 5, so the reload can bring the magazine
  // from 10 to 15 at most.
  w.Ammo = 10;
  w.ClipSize = 30;
  m.inv->AddItemByItemData(w.ItemUsed.get(), 5, -1, -1);
  m.stepFrames(1);
  ASSERT_EQ(w.AmmoHave, 5);
  ASSERT_TRUE(w.Reload());
  EXPECT_TRUE(w.reloading);
  // The reload time in frames at 60 per second, rounded up, with two frames to spare.
  m.stepFrames(static_cast<int>(std::ceil(w.ReloadTime * 60)) + 2);
  EXPECT_EQ(w.Ammo, 15);
  EXPECT_EQ(m.inv->GetItemNum(w.ItemUsed.get()), 0);
  EXPECT_FALSE(w.reloading) << "the empty reserve ends the reload";
  EXPECT_TRUE(m.offerOpen()) << "15 rounds are not more than the 5 there were";
  // One line with the resulting magazine: the whole reserve goes in with a single load.
  EXPECT_EQ(m.linesOf("reload"), std::vector<std::string>{"\"player\" ak 15"});
}

TEST(FPSWeapon, AShotgunLoadsShellByShellAndAClipOfNothingEndsTheReload) {
  Armed m;
  FPSWeaponEquipment& w = *m.weapon;
  // Room for three more shells at one per load, so the magazine passes through 3, 4 and 5 and the
  // reserve falls from 10 to 7.
  w.AmmoMax = 5;
  w.Ammo = 2;
  w.ClipSize = 1;
  w.ReloadTime = 0.5f;
  m.inv->AddItemByItemData(w.ItemUsed.get(), 10, -1, -1);
  m.stepFrames(1);
  ASSERT_TRUE(w.Reload());
  // Each load takes 0.5 s, or 30 frames; three loads and a margin of ten frames. One call to
  // Reload has to carry on through all of them.
  m.stepFrames(3 * 30 + 10);
  EXPECT_EQ(w.Ammo, 5);
  EXPECT_EQ(m.inv->GetItemNum(w.ItemUsed.get()), 7);
  EXPECT_EQ(m.linesOf("reload"), (std::vector<std::string>{"\"player\" ak 3", "\"player\" ak 4", "\"player\" ak 5"}));
  EXPECT_FALSE(w.reloading);

  // Seven shells are still in reserve, so the clip size of 0 is what prevents loading, not a lack
  // of ammunition.
  w.Ammo = 0;
  w.ClipSize = 0;
  EXPECT_FALSE(w.Reload()) << "a weapon that loads nothing never starts";
  // Reload has just refused to start, so the flag is set by hand to reach the end of a reload that
  // loads nothing. It must clear the flag, or the weapon would stay in that state.
  w.reloading = true;
  w.ReloadComplete();
  EXPECT_FALSE(w.reloading);
  EXPECT_EQ(w.Ammo, 0);
  // The weapon is empty and the reserve is not, which is when an automatic reload would want to
  // start. Two seconds show that it does not stay stuck in one.
  m.stepFrames(120);
  EXPECT_FALSE(w.reloading) << "and the automatic reload does not loop";
}

TEST(FPSWeapon, SeedsStayInRangeAndSeedZeroFiresStraight) {
  Armed m;
  FPSWeaponEquipment& w = *m.weapon;
  // The limit is exclusive. At 0.1 the highest seed is 25, at 4 the range is capped at a byte, and
  // a limit of 1 leaves seed 0 alone, the straight shot, for a zero, negative or NaN multiplier.
  struct Case {
    float mult;
    int hi;  // seeds stay below
  };
  for (Case c : {Case{1, 255}, Case{0.1f, 26}, Case{4, 256}, Case{0, 1}, Case{-1, 1}, Case{NAN, 1}}) {
    w.spreadmult = c.mult;
    // A single draw could land in range by luck, so each multiplier gets 200.
    for (int i = 0; i < 200; ++i) EXPECT_LT(w.drawSeed(), c.hi) << c.mult;
  }
  std::vector<vec3> dirs;
  vec3 aim{0, 0, 1};
  FPSRayActive::rayDirections(aim, 8, 60, 0, dirs);
  ASSERT_EQ(dirs.size(), 8u);
  // Compared exactly, without a tolerance: seed 0 must leave the aim untouched for all pellets.
  for (vec3 d : dirs) EXPECT_EQ(d, aim);
  FPSRayActive::rayDirections(aim, 8, 60, 17, dirs);
  int bent = 0;
  for (vec3 d : dirs) {
    // Counts the pellets that left the aim. One is enough, since a single pellet may come out
    // straight by chance.
    bent += !(d == aim);
    // A spread of 60 may shift a ray sideways by at most 0.06, that is 60 thousandths.
    EXPECT_LE(std::abs(d.x), 0.06f);
  }
  EXPECT_GT(bent, 0);
  FPSRayActive::rayDirections(aim, 0, 60, 17, dirs);
  EXPECT_EQ(dirs.size(), 1u) << "0 pellets count as 1";
}

// Something that counts the packages it receives.
class HitCounter : public Component {
  VALKOR_COMPONENT(HitCounter, Component)
 public:
  int hits = 0;
  DamagePackage last;
  // The hit arrives as a message looked up by name. Without this registration the counters would
  // stay at 0 and the method would never be reached by the ray.
  static void describe(Ops<HitCounter>& ops) { ops.message("OnHit", &HitCounter::OnHit); }
  // Keeps the latest package only, so a target that is hit twice shows the second.
  void OnHit(DamagePackage p) {
    ++hits;
    last = p;
  }
};

TEST(FPSRayActive, PenetratesUpToItsLimitUnlessADestroyerStopsIt) {
  struct Case {
    const char* firstTag;
    int hitmax;
    // Hits per target, nearest first.
    std::vector<int> expected;
  };
  // With a limit of 2, an untagged first target leaves one hit for the second. "Finish" takes its
  // hit and ends the ray with one hit unused. "Player" is passed through at no cost, so both hits
  // go to the targets behind it.
  const Case cases[] = {
      {"Untagged", 1, {1, 0, 0}},
      {"Untagged", 2, {1, 1, 0}},
      {"Finish", 2, {1, 0, 0}},
      {"Player", 2, {0, 1, 1}},  // ignored, not counted
  };
  for (const Case& c : cases) {
    test::TestWorld tw;
    World& w = tw.world();
    SceneObject* shooter = w.createObject("Shooter");
    auto* ray = shooter->addComponent<FPSRayActive>();
    // A child of the shooter with its own collider at distance 2, in front of the targets. If it
    // counted as a hit, the limit would be used up before the ray got to them.
    SceneObject* mine = w.createObject("OwnPart", shooter);
    mine->transform.localPosition = {0, 0, 2};
    mine->addComponent<BoxCollider>();
    auto* own = mine->addComponent<HitCounter>();
    std::vector<HitCounter*> targets;
    // The targets stand at 5, 8 and 11 units, all in line and within the range of 50.
    for (int i = 0; i < 3; ++i) {
      SceneObject* o = w.createObject("Target");
      o->transform.localPosition = {0, 0, 5.f + 3.f * i};
      o->addComponent<BoxCollider>();
      targets.push_back(o->addComponent<HitCounter>());
    }
    targets[0]->object().tag = c.firstTag;
    // One pellet with seed 0 flies straight down the line. Damage 12, id 7 and team 2 are distinct
    // values, so a swapped field in the received package would show.
    bool any = ray->ShootRay({0, 0, 0}, {0, 0, 1}, 1, 20, 0, 12, 50, c.hitmax, 7, 2);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(targets[i]->hits, c.expected[i]) << c.firstTag << " " << c.hitmax << " " << i;
    EXPECT_EQ(own->hits, 0) << "the shooter's own parts are skipped";
    EXPECT_TRUE(any);
    // The nearest target that was meant to be hit, which is the second one when the first is
    // ignored.
    HitCounter* first = c.expected[0] ? targets[0] : targets[1];
    EXPECT_EQ(first->last.Damage, 12);
    EXPECT_EQ(first->last.ID, 7);
    EXPECT_EQ(first->last.Team, 2);
    EXPECT_EQ(first->last.Direction, (vec3{0, 0, 1}));
  }
  test::TestWorld tw;
  auto* ray = tw->createObject("Shooter")->addComponent<FPSRayActive>();
  EXPECT_FALSE(ray->ShootRay({0, 0, 0}, {0, 0, 1}, 3, 20, 5, 12, 50, 1, -1, 0)) << "nothing there";
  // A direction that is not finite hits nothing and reports so, like a miss.
  EXPECT_FALSE(ray->ShootRay({0, 0, 0}, {NAN, 0, 1}, 1, 20, 5, 12, 50, 1, -1, 0));
}

TEST(ItemWeaponEquipment, DrawsATracerForASingleBulletOnlyAndReusesItsEffects) {
  test::TestWorld tw;
  World& w = tw.world();
  SceneObject* flash = w.createTemplate("Flash");
  SceneObject* tracer = w.createTemplate("Tracer");
  // The tracer lasts half a second, or 30 frames.
  tracer->addComponent<ProjectileMove>()->lifeTime = 0.5f;
  auto* model = w.createObject("Model")->addComponent<ItemWeaponEquipment>();
  model->MuzzleFX = flash;
  model->ProjectileFX = tracer;
  // The pool counts the effects it had to create, so an unchanged count after a shot means that
  // existing ones were reused.
  EffectPool& pool = EffectPool::of(w);
  model->Action({0, 0, 1}, 8, 40, 9);
  EXPECT_EQ(pool.created(), 1u) << "a shotgun's shot: the flash, no tracers";
  model->Action({0, 0, 1}, 1, 40, 9);
  EXPECT_EQ(pool.created(), 3u) << "a rifle's shot: another flash (the first still burns) and one tracer";
  // Long enough for both flashes and the tracer to go out and return to the pool.
  tw.stepFrames(150);
  // Each round waits 130 frames, a little over 2 seconds, so its effects are back before the next
  // shot asks for them.
  for (int i = 0; i < 20; ++i) {
    model->Action({0, 0, 1}, 1, 40, 9);
    tw.stepFrames(130);
  }
  EXPECT_EQ(pool.created(), 3u) << "a steady fight creates nothing new";

  // A flash under a weapon that was put away while it burned goes out on time and serves again.
  model->Action({0, 0, 1}, 8, 40, 9);
  // The flash hangs under the model and is switched off with it. Its time must run on regardless,
  // or it would still be live, and visible again, once the model comes back.
  model->object().setActive(false);
  tw.stepFrames(130);
  model->object().setActive(true);
  EXPECT_EQ(pool.live(), 0u);
  // The children are checked one by one, since switching the model back on would show a flash that
  // had merely been hidden by its parent.
  for (auto* c : model->object().children()) EXPECT_FALSE(c->activeSelf()) << c->name;
  model->Action({0, 0, 1}, 8, 40, 9);
  EXPECT_EQ(pool.created(), 3u);

  // A re-equip destroys the weapon model: flashes that went out before wait at the root and serve
  // the next model.
  tw.stepFrames(130);
  w.destroy(&model->object());
  tw.stepFrames(1);
  auto* next = w.createObject("Model")->addComponent<ItemWeaponEquipment>();
  next->MuzzleFX = flash;
  next->ProjectileFX = tracer;
  next->Action({0, 0, 1}, 1, 40, 9);
  EXPECT_EQ(pool.created(), 3u) << "the flash and the tracer came back from the pool";
}

// Two characters side by side near a blast, one on the owner's team.
struct Blast : test::ItemMatch {
  WorldScope scope{world()};
  CharacterSystem* mate = nullptr;
  CharacterSystem* other = nullptr;
  SceneObject* blastTemplate = nullptr;
  // Places the two characters 3 units apart, with the mate on team 2, and prepares a blast
  // template whose radius of 10 covers both. The blast later goes off at x 101.5, midway between
  // them, so distance cannot explain a difference in damage.
  Blast() {
    startBattle();
    mate = addCharacter({100, 0, 100}, 150, "mate");
    other = addCharacter({103, 0, 100}, 150, "other");
    mate->Team = 2;
    stepFrames(3);
    blastTemplate = world().createTemplate("TestBlast");
    auto* e = blastTemplate->addComponent<Explosion>();
    e->Radius = 10;
    e->Damage = 20;
    e->Duration = 1;
    e->itemKey = "grenade";
  }
  // The team fields are set after the copy is made but before the first frame, so the blast must
  // happen in the frames that follow and not during creation.
  Explosion* explode(bool ignoreTeam) {
    SceneObject* o = world().instantiate(*blastTemplate, {101.5f, 1, 100}, quat::identity());
    auto* e = o->getComponent<Explosion>();
    e->IgnoreTeam = ignoreTeam;
    e->OwnerTeam = 2;
    stepFrames(2);
    return e;
  }
  // Counts the log lines that begin with the quoted name. The closing quote keeps a longer name
  // from matching. The count covers the whole match, so a second blast adds to the first.
  int hitsOn(const std::string& name) {
    int n = 0;
    for (auto& l : linesOf("hit")) n += l.rfind("\"" + name + "\"", 0) == 0;
    return n;
  }
};

TEST(Explosion, HurtsEachCharacterOnceAndSparesTheOwnersTeamOnlyWhenAsked) {
  Blast b;
  // One hit per character proves something only if the character has several zones that could each
  // have reported one.
  ASSERT_GE(b.mate->object().getComponentsInChildren<HitMark>().size(), 3u);
  b.explode(true);
  EXPECT_EQ(b.hitsOn("other"), 1) << "one hit however many of its zones lie on the rays";
  EXPECT_EQ(b.hitsOn("mate"), 0) << "IgnoreTeam carries the owner's team";
  EXPECT_EQ(b.mate->HP.get(), 150);
  EXPECT_LT(b.other->HP.get(), 150);
  ASSERT_EQ(b.linesOf("explode").size(), 1u);
  // Compares the beginning of the line alone: item, place and wording are fixed, while the number
  // that follows is left open.
  EXPECT_EQ(b.linesOf("explode")[0].rfind("grenade at (101.5, 1.0, 100.0) hits ", 0), 0u) << b.linesOf("explode")[0];
  b.explode(false);
  EXPECT_EQ(b.hitsOn("mate"), 1) << "without IgnoreTeam the team is hurt too";
  // Two in total, one from each blast.
  EXPECT_EQ(b.hitsOn("other"), 2);
}

TEST(Projectile, LeavesItsPayloadWhenItGoesOffAndNothingWhenItGoesOtherwise) {
  test::ItemMatch m;
  WorldScope scope{m.world()};
  World& w = m.world();
  SceneObject* payload = w.createTemplate("Payload");
  payload->addComponent<Explosion>()->Radius = 1;
  SceneObject* t = w.createTemplate("Thrown");
  t->addComponent<NetIdentity>();
  auto* p = t->addComponent<Projectile>();
  // Half a second, so the 40 frames below go past its end.
  p->Duration = 0.5f;
  p->Spawn = payload;
  // Counts the explosions in the world, which are the payloads left behind. The payload template
  // is not among them, or the first check would find two.
  auto count = [&] { return static_cast<int>(w.findObjectsOfType<Explosion>().size()); };

  SceneObject* a = w.instantiate(*t, {0, 5, 0}, quat::identity());
  // Set before the spawn; the payload must carry the same owner when the projectile leaves it.
  a->getComponent<Projectile>()->OwnerID = 4;
  NetworkManager::of(w).spawn(a);
  m.stepFrames(40);
  ASSERT_EQ(count(), 1) << "its time ran out";
  EXPECT_EQ(w.findObjectsOfType<Explosion>()[0]->OwnerID.get(), 4);

  SceneObject* b = w.instantiate(*t, {0, 5, 0}, quat::identity());
  NetworkManager::of(w).spawn(b);
  m.stepFrames(1);
  // Destroyed after one frame, long before its half second is over.
  w.destroy(b);
  m.stepFrames(2);
  // At most one, because the first payload may have ended by itself in the meantime.
  EXPECT_LE(count(), 1) << "removed before its time (its scene went): nothing";

  SceneObject* c = w.instantiate(*t, {0, 5, 0}, quat::identity());
  NetworkManager::of(w).spawn(c);
  m.stepFrames(1);
  int before = count();
  // The world must be quitting before the projectile is destroyed, as this order is the case under
  // test.
  w.quit();
  w.destroy(c);
  m.stepFrames(2);
  EXPECT_LE(count(), before) << "nothing is spawned while the application quits";

  // Has no payload and is not handed to the network manager. Nothing is expected of it except that
  // a frame passes without failing.
  SceneObject* d = w.instantiate(*t, {0, 5, 0}, quat::identity());
  d->getComponent<Projectile>()->Spawn = nullptr;
  m.stepFrames(1);
}

// Sets the character's velocity after the character's own frame and before the footsteps'.
class WalkAt : public Component {
  VALKOR_COMPONENT(WalkAt, Component)
 public:
  vec3 velocity{};
  Ref<CharacterSystem> character;
  // Written again each frame, because the character's own frame would otherwise leave its own
  // velocity for the footsteps to read.
  void onFrame() override { character->MoveVelocity = velocity; }
};

TEST(CharacterFootStep, OneStepPerDelayWalkedAndNoneStandingStill) {
  struct Case {
    vec3 velocity;
    int steps;  // in 10 s with Delay 3
  };
  // At 1.5 units a second a delay of 3 gives a step every 2 seconds, and four fit into the 600
  // frames. Vertical speed does not count as walking, and a NaN speed must neither make steps nor
  // upset the count.
  for (Case c : {Case{{1.5f, 0, 0}, 4}, Case{{0, 0, 0}, 0}, Case{{0, 5, 0}, 0}, Case{{NAN, 0, 0}, 0}}) {
    test::TestWorld tw;
    SceneObject* o = tw->createObject("Walker");
    auto* character = o->addComponent<CharacterSystem>();
    auto* audio = o->addComponent<AudioSource>();
    // Added after the character and before the footsteps, so that its frame runs between theirs.
    // Another order would let the character overwrite the velocity first.
    auto* walk = o->addComponent<WalkAt>();
    walk->velocity = c.velocity;
    walk->character = character;
    auto* steps = o->addComponent<CharacterFootStep>();
    steps->FoodSteps = {"a", "b"};
    int played = 0;
    double last = -1;
    for (int f = 0; f < 600; ++f) {
      // A longer call log after the frame means that a step was played in it.
      size_t before = audio->callLog().size();
      tw.stepFrames(1);
      if (audio->callLog().size() > before) {
        double now = tw->time().time;
        // The first step has no predecessor, so its distance in time is not checked.
        if (last >= 0) {
          EXPECT_NEAR(now - last, 2.0, 0.05);
        }
        last = now;
        ++played;
      }
    }
    EXPECT_EQ(played, c.steps) << c.velocity.x << "," << c.velocity.y;
  }
}

TEST(Bullet, BulletAndHeadRunOnRealTimeAlsoWhilePaused) {
  test::TestWorld tw;
  tw->time().timeScale = 0;
  SceneObject* b = tw->createObject("Bullet");
  b->addComponent<Bullet>();
  SceneObject* h = tw->createObject("Head");
  h->addComponent<Head>();
  // A reference that turns empty when the object is destroyed, where the raw pointer would dangle.
  // The head is merely switched off, so its plain pointer stays valid.
  Ref<SceneObject> bullet = b;
  // Stops at 1.4 s, then 1.6 s, then 2.1 s in total, which puts one check on either side of both
  // limits. The game clock stands still throughout.
  tw.stepSeconds(1.4);
  EXPECT_TRUE(bullet);
  EXPECT_TRUE(h->activeSelf());
  tw.stepSeconds(0.2);
  EXPECT_FALSE(h->activeSelf()) << "1.5 s after it was switched on";
  EXPECT_TRUE(bullet);
  tw.stepSeconds(0.5);
  EXPECT_FALSE(bullet) << "2 s after it started";
  h->setActive(true);
  // One second is less than the head's 1.5, while a timer still counting from the first start
  // would have run out long ago.
  tw.stepSeconds(1);
  EXPECT_TRUE(h->activeSelf()) << "the wait starts again when it is switched on";
}

}  // namespace
}  // namespace valkor
