/*
 * These tests drive characters through simulated matches: they set synced values or call damage,
 * heal, spawn and network methods directly, step frames or seconds, then read the result from the
 * character, the player list, the timeline and the plugin calls. Match is the usual start, a
 * hosted match stepped until the local player is in the world. Tests that need a battle add a bot
 * before startBattle. With a host and a joined client, direct calls are made inside a WorldScope
 * for their own world, which is closed before both worlds step on. Format tests for the list text
 * and the byte stream need no match.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

#include "game/content/content.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "engine/animator.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/ui/pause_holds.h"
#include "game/match/battle_royale_game_play.h"
#include "game/core/game_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/player_spawner.h"
#include "game/character/hit_mark.h"
#include "game/character/character_motor.h"
#include "game/character/human_character.h"
#include "engine/physics.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/seat.h"
#include "game/world/vehicle.h"
#include "game/netgame/game_network.h"
#include "support/game_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using Bytes = std::vector<uint8_t>;

// A hosted match whose local player has come in through the whole single-player chain.
struct Match : test::HostedMatch {
  // Five frames are enough for the local player to be found, so tests can use player() straight
  // away. A test about the steps in between has to start from HostedMatch instead.
  explicit Match(SessionOptions o = {}, ContentData content = content::minimal()) : test::HostedMatch(o, content) {
    stepFrames(5);
  }
  // The pointer is read from the manager anew on each call and is null while no character is the
  // player's own, for example after it has been destroyed. Keep a Ref, not this pointer, across
  // steps that may remove the character.
  HumanCharacter* player() {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    return pm && pm->PlayingCharacter ? dynamic_cast<HumanCharacter*>(pm->PlayingCharacter.get()) : nullptr;
  }
  BattleRoyaleGamePlay* controller() { return dynamic_cast<BattleRoyaleGamePlay*>(session().controller()); }
  // A bot: a character without a player id, so the battle does not end with the player alone.
  CharacterSystem* addBot(const std::string& name = "bot") {
    // The template is copied first and spawned last, so the name and health are already in place
    // when the network learns of the object.
    WorldScope s(world());
    SceneObject* o = world().instantiate(*world().findTemplate("PlayerCharacter"), {5, 0, 5}, quat::identity());
    auto* c = o->getComponent<CharacterSystem>();
    c->UserName = name;
    c->HPmax = 150;  // only the player's character has 100, the mark of the difficulty cap
    c->HP = 150;
    NetworkManager::of(world()).spawn(o);
    return c;
  }
  // Steps past the countdown and confirms that the battle began. Add a bot first, or the player is
  // alone in the battle. A failed ASSERT leaves this helper but not the test that called it.
  void startBattle() {
    stepSeconds(13);
    ASSERT_TRUE(controller()->IsBattleStart);
  }
};

TEST(Characters, SinglePlayerChainBringsThePlayerInAndTheConnectorGoes) {
  // A plain HostedMatch is used because Match would already have stepped past the moment checked
  // after the first frame, when the character still has NetID 0 and the connector still exists.
  test::HostedMatch m;
  WorldScope scope(m.world());
  // The level loads: the character is spawned at spawner 0 with NetID 0, and the connector of the
  // host's own connection reports the player.
  m.stepFrames(1);
  auto chars = m.world().findObjectsOfType<HumanCharacter>();
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0]->transform().position(), (vec3{1, 0, 2}));
  EXPECT_EQ(chars[0]->NetID.get(), 0);
  EXPECT_FALSE(m.world().findObjectsOfType<PlayerConnector>().empty());
  m.stepFrames(5);
  HumanCharacter* c = chars[0];
  NetworkManager& net = NetworkManager::of(m.world());
  EXPECT_TRUE(m.world().findObjectsOfType<PlayerConnector>().empty()) << "the connector is gone";
  EXPECT_GT(c->NetID.get(), 0) << "the id the connector reported";
  // Ownership has to agree from both ends: the character names its connection, the connection
  // names the character as its player object, and the manager points at the same instance.
  EXPECT_EQ(c->connectionToClient(), net.localConnection());
  EXPECT_EQ(net.localConnection()->playerObject.get(), &c->object());
  EXPECT_TRUE(c->isLocalPlayer());
  EXPECT_TRUE(c->IsMine);
  EXPECT_EQ(Valkor::of(m.world()).playerManager->PlayingCharacter.get(), c);
  // The player list knows the player under the same id.
  PlayersManager* list = m.session().controller()->playersManager.get();
  EXPECT_EQ(list->GetPlayerData(c->NetID).ID, c->NetID.get());
}

// The manager's character list is found again only when the world's components change; whether
// a listed character is this copy's own is asked every frame, so one that becomes it later (its
// id arriving in an update, with no object made) is found too.
TEST(Characters, ThePlayerManagerFindsACharacterSpawnedLaterOrMadeItsOwnLater) {
  Match m;
  WorldScope scope(m.world());
  PlayerManager* pm = Valkor::of(m.world()).playerManager.get();
  ASSERT_NE(m.player(), nullptr);
  // Removing the player's character empties PlayingCharacter, so whatever the manager finds later
  // must come from a new search and not from a pointer it kept.
  m.world().destroy(&m.player()->object());
  m.stepFrames(3);
  EXPECT_EQ(pm->PlayingCharacter.get(), nullptr);
  CharacterSystem* bot = m.addBot();
  m.stepFrames(3);
  EXPECT_EQ(pm->PlayingCharacter.get(), nullptr) << "a bot is nobody's own";
  // Both values are written on a bot that is already in the world. No component is added, so the
  // single frame below succeeds only if ownership is asked again for characters already listed.
  bot->NetID = 7;
  bot->UserID = Valkor::of(m.world()).gameManager->UserID;
  m.stepFrames(1);
  EXPECT_EQ(pm->PlayingCharacter.get(), bot);
}

TEST(Characters, UidIsGeneratedOnceAndReused) {
  // The prefs object is shared by both runs and outlives each match, standing in for storage that
  // survives a restart. The first run has to write the id there and the second has to read it
  // back.
  auto prefs = std::make_shared<MemoryPrefs>();
  std::string first;
  for (int run = 0; run < 2; ++run) {
    SessionOptions o;
    o.prefs = prefs;
    test::HostedMatch m(o);
    std::string uid = Valkor::of(m.world()).gameManager->UserID;
    EXPECT_EQ(prefs->getString("UID"), uid);
    // regex_match must cover the whole string: three groups of upper-case hex digits joined by
    // dashes, with nothing before or after.
    EXPECT_TRUE(std::regex_match(uid, std::regex("[0-9A-F]+-[0-9A-F]+-[0-9A-F]+"))) << uid;
    if (run == 0)
      first = uid;
    else
      EXPECT_EQ(uid, first);
  }
}

// One hit on one object. The int values are narrowed to bytes when applied, so they must stay
// within 0 to 255, except attacker and netId, where -1 stands for no player.
struct DamageCase {
  const char* name;
  ModelState mode;
  int hpMax, hp, damage, ownTeam, hitTeam, attacker, netId;
  int expectHp;
};

TEST(Characters, DamageTable) {
  // The cap depends on the mode and applies at HPmax 100: a hit of 30 on easy becomes 4 and leaves
  // 96, while the same hit at HPmax 150 leaves 120. Equal teams block damage only for a real team:
  // 2 against 2 keeps 150, but 0 against 0 still hurts. In the last two rows the same lethal hit
  // takes a non-player to 0 and leaves a human with NetID 3 at 20.
  const DamageCase cases[] = {
      {"easy caps a hit at 4", ModelState::OrdinaryEas, 100, 100, 30, 0, 0, -1, -1, 96},
      {"ordinary caps at 6", ModelState::AloneOrd, 100, 100, 30, 0, 0, -1, -1, 94},
      {"difficult caps at 8", ModelState::OrdinaryDif, 100, 100, 30, 0, 0, -1, -1, 92},
      {"below the cap", ModelState::OrdinaryEas, 100, 100, 3, 0, 0, -1, -1, 97},
      {"no cap without HPmax 100", ModelState::OrdinaryEas, 150, 150, 30, 0, 0, -1, -1, 120},
      {"no friendly damage", ModelState::OrdinaryEas, 150, 150, 30, 2, 2, -1, -1, 150},
      {"other team hurts", ModelState::OrdinaryEas, 150, 150, 30, 2, 1, -1, -1, 120},
      {"a dead object takes nothing", ModelState::OrdinaryEas, 150, 0, 0, 0, 0, -1, -1, 0},
      {"a lethal hit kills a non-player", ModelState::OrdinaryEas, 150, 20, 30, 0, 0, 5, -1, 0},
      {"a player attacker never kills a human", ModelState::OrdinaryEas, 150, 20, 30, 0, 0, 7, 3, 20},
  };
  for (const DamageCase& c : cases) {
    // The mode is fixed when the session is made, so each row needs a match of its own.
    SessionOptions o;
    o.mode = c.mode;
    test::HostedMatch m(o);
    WorldScope s(m.world());
    // A bare DamageManager shows the base rules without what a character adds. No battle is
    // started here and the hits still count, whereas a player's character drops them before the
    // battle.
    auto* dm = m.world().createObject("thing")->addComponent<DamageManager>();
    // Keeps the object in the world after the lethal row, so its HP can still be read.
    dm->DestroyOnDead = false;
    dm->HPmax = static_cast<uint8_t>(c.hpMax);
    dm->HP = static_cast<uint8_t>(c.hp);
    dm->Team = static_cast<uint8_t>(c.ownTeam);
    dm->NetID = c.netId;
    dm->ApplyDamage(static_cast<uint8_t>(c.damage), vec3::up(), c.attacker, static_cast<uint8_t>(c.hitTeam));
    EXPECT_EQ(int(dm->HP.get()), c.expectHp) << c.name;
  }
}

TEST(Characters, KillingANonPlayerReportsTheWeaponOnceAndTheDeath) {
  Match m;
  m.addBot();
  m.startBattle();
  WorldScope s(m.world());
  // The first bot stays alive, so killing this second one does not leave the player alone in the
  // battle.
  CharacterSystem* bot = m.addBot("victim");
  // Drops the calls recorded while the match was starting, so the count below belongs to this
  // kill.
  m.plugin().clearCalls();
  // The bot has HPmax 150, so the difficulty cap does not apply and 255 exceeds its whole health
  // in one hit.
  bot->ApplyDamage(255, vec3::up(), m.player()->NetID, 0);
  int weaponEvents = 0;
  for (auto& call : m.plugin().callsTo("getGameProgress")) weaponEvents += call.args[0] == "kill_weapon";
  EXPECT_EQ(weaponEvents, 1);
  EXPECT_FALSE(bot->IsAlive);
  EXPECT_EQ(bot->LastHitByID.get(), m.player()->NetID.get());
  // The player list counts the kill; the kill reaches the timeline.
  PlayersManager* list = m.controller()->playersManager.get();
  EXPECT_EQ(list->GetPlayerData(m.player()->NetID).Score, 1);
  EXPECT_EQ(m.linesOf("kill").size(), 1u);
  // One dead body, and the bot goes DestroyDelay seconds later.
  Ref<SceneObject> botRef(&bot->object());
  // The body is counted before time moves on, because it appears at the moment of death while the
  // bot itself is still waiting to be removed.
  EXPECT_EQ(m.world().findObjectsWithTag("Finish").size(), 1u);
  // The Ref turns false once its object is destroyed, which makes it usable here where a raw
  // pointer would dangle.
  m.stepSeconds(3.5);
  EXPECT_FALSE(botRef);
}

TEST(Characters, TheFirstDeathPausesOnTheReviveOfferAndASecondOneKills) {
  // The same hit is tried twice: with noFirstDie false the death turns into an offer and a pause,
  // with it true the death is carried out.
  for (bool revivedBefore : {false, true}) {
    Match m;
    m.addBot();
    m.startBattle();
    WorldScope s(m.world());
    HumanCharacter* p = m.player();
    ASSERT_NE(p, nullptr);
    PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
    hud->noFirstDie = revivedBefore;
    // The hit of 30 is cut to 4, which is still more than 3, so it would kill. With 5 health the
    // player would simply survive and neither branch would be tested.
    p->HP = 3;  // on easy a hit takes at most 4
    uint8_t hpBefore = p->HP;
    Ref<SceneObject> ref(&p->object());
    p->ApplyDamage(30, vec3::up(), -1, 0);
    // The panel is demanded only on the first death; on the second pass the right-hand side makes
    // the check pass whatever the panel does.
    EXPECT_TRUE(hud->IsPanelOpened("Lose") || revivedBefore) << revivedBefore;
    // Rank 2 comes from the two characters in the battle, the player and one bot that is still
    // alive.
    EXPECT_EQ(m.controller()->EndgameRanked, 2) << "rank reported either way";
    if (!revivedBefore) {
      EXPECT_EQ(p->HP.get(), hpBefore);
      EXPECT_TRUE(p->IsAlive);
      // The offer stops game time, so nothing timed could run out until the hold named "lose" is
      // released below. The five seconds after that are longer than the removal delay, which shows
      // that no removal was scheduled.
      EXPECT_EQ(m.world().time().timeScale, 0);
      pauseRelease(m.world(), "lose");  // the revive screen lets the match go on
      m.stepSeconds(5);
      EXPECT_TRUE(ref) << "a paused player's character is not destroyed";
    } else {
      EXPECT_EQ(p->HP.get(), 0);
      EXPECT_FALSE(p->IsAlive);
      m.stepSeconds(5);
      EXPECT_FALSE(ref) << "a real death removes the character";
    }
  }
}

TEST(Characters, DamageBeforeTheBattleIsDropped) {
  Match m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  // startBattle is left out on purpose. On easy this hit would leave 96, so an untouched 100 and
  // an empty "hit" log show that it was dropped, not merely capped.
  p->ApplyDamage(30, vec3::up(), -1, 0);
  EXPECT_EQ(p->HP.get(), 100);
  EXPECT_TRUE(m.linesOf("hit").empty());
}

TEST(Characters, HealthChangeBringsADeadCharacterBackOnlyAtFullHealth) {
  Match m;
  m.addBot();
  m.startBattle();
  WorldScope s(m.world());
  CharacterSystem* bot = m.addBot("b2");
  // The same bot is killed and brought back several times, so it must not be removed after a
  // death.
  bot->DestroyOnDead = false;
  bot->ApplyDamage(255, vec3::up(), -1, 0);
  ASSERT_FALSE(bot->IsAlive);
  // Writing HP is itself the trigger. One point below HPmax leaves the bot dead, and 150 of 150
  // revives it without any call to ReSpawn.
  bot->HP = 149;
  EXPECT_FALSE(bot->IsAlive);
  bot->HP = 150;
  EXPECT_TRUE(bot->IsAlive);
  EXPECT_EQ(m.world().findObjectsWithTag("Finish").size(), 1u);
  bot->ApplyDamage(255, vec3::up(), -1, 0);
  bot->ReSpawn(-1);
  EXPECT_TRUE(bot->IsAlive);
  bot->ApplyDamage(255, vec3::up(), -1, 0);
  EXPECT_FALSE(bot->IsAlive);
  // Three lethal hits leave two bodies. Coming back through HP does not make the character ready
  // for another body, while coming back through ReSpawn does.
  EXPECT_EQ(m.world().findObjectsWithTag("Finish").size(), 2u) << "one dead body per death, the next after a respawn";
}

// What a character switches when it dies and comes back: its motor, its seat, its parachute, and
// the animator's fall flag. The battle has started, so the player sits in the plane.
TEST(Characters, SetEnableAndRespawnTable) {
  // Each row runs in this order: the optional before step, a lethal hit unless the value is
  // Nothing, a respawn for DieAndRespawn, three frames, then check.
  enum class Then { Nothing, Die, DieAndRespawn };
  struct Case {
    const char* name;
    Then then;
    // May be left null, as the loop tests it before the call. The check function is called without
    // such a test, so each row has to supply one.
    std::function<void(HumanCharacter&)> before;
    std::function<void(HumanCharacter&)> check;
  };
  auto motor = [](HumanCharacter& p) { return p.getComponent<CharacterMotor>(); };
  auto driver = [](HumanCharacter& p) { return p.getComponent<CharacterDriver>(); };
  auto sky = [](HumanCharacter& p) { return p.getComponent<CharacterSkyDriving>(); };
  const Case cases[] = {
      {"dying seated leaves the seat", Then::Die, nullptr,
       [&](HumanCharacter& p) {
         // Being seated makes the character a child object, so leaving the seat has to clear the
         // parent as well as the driver's two references.
         EXPECT_EQ(p.object().parent(), nullptr);
         EXPECT_FALSE(driver(p)->CurrentVehicle);
         EXPECT_FALSE(driver(p)->DrivingSeat);
         EXPECT_FALSE(motor(p)->enabled());
         EXPECT_FALSE(p.getComponent<CharacterController>()->enabled()) << "a dead body collides with nothing";
       }},
      {"a respawn after dying seated walks free", Then::DieAndRespawn, nullptr,
       [&](HumanCharacter& p) {
         EXPECT_EQ(p.object().parent(), nullptr);
         EXPECT_FALSE(driver(p)->CurrentVehicle);
         EXPECT_TRUE(motor(p)->enabled());
         EXPECT_TRUE(p.getComponent<CharacterController>()->enabled());
       }},
      {"a respawn keeps no fall speed", Then::DieAndRespawn,
       [&](HumanCharacter& p) {
         // Both values are planted before the death. Without a reset they would feed the motor
         // again as soon as the respawn switches it back on.
         motor(p)->verticalSpeed = -20;
         motor(p)->inputMoveDirection = {3, 0, 0};
       },
       [&](HumanCharacter& p) {
         EXPECT_EQ(motor(p)->verticalSpeed, 0);
         EXPECT_EQ(motor(p)->inputMoveDirection, vec3::zero());
       }},
      {"a respawn closes the parachute", Then::DieAndRespawn,
       [&](HumanCharacter& p) {
         // The player starts in the plane, so it has to get out before the parachute can be tried.
         // The ASSERT then proves that it was open, which gives the false values below their
         // meaning.
         driver(p)->OutVehicle();
         sky(p)->ReleaseParachute();
         ASSERT_TRUE(sky(p)->Released.get());
       },
       [&](HumanCharacter& p) {
         EXPECT_FALSE(sky(p)->Released.get());
         EXPECT_FALSE(sky(p)->isJumpped);
         EXPECT_FALSE(sky(p)->parachuteActive);
         EXPECT_FALSE(sky(p)->Parachute->activeSelf());
       }},
      {"a falling character shows it on the animator", Then::Nothing,
       [&](HumanCharacter& p) {
         // The character is detached before it is moved, so the height of 60 is its own and no
         // longer follows the plane. Three frames are far too few to reach the ground.
         driver(p)->Detach();
         p.transform().setPosition({1, 60, 2});
       },
       [&](HumanCharacter& p) { EXPECT_TRUE(p.animator->getBool("Falling")); }},
  };
  ContentData withPlane = content::minimal();
  // The minimal map has no plane by default. Without this switch the player would not be seated
  // and the ASSERT on CurrentVehicle would stop each row.
  withPlane.map.hasAirplaneSpawner = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Match m({}, withPlane);
    m.addBot();
    m.startBattle();
    WorldScope s(m.world());
    HumanCharacter* p = m.player();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(driver(*p)->CurrentVehicle) << "seated in the plane";
    // The character must outlive its death so that it can be respawned and inspected through the
    // same pointer.
    p->DestroyOnDead = false;
    Valkor::of(m.world()).Hud->noFirstDie = true;  // a real death, not the revive pause
    if (c.before) c.before(*p);
    if (c.then != Then::Nothing) {
      p->HP = 2;  // on easy a hit takes at most 4
      p->ApplyDamage(255, vec3::up(), -1, 0);
      ASSERT_FALSE(p->IsAlive);
    }
    if (c.then == Then::DieAndRespawn) {
      p->ReSpawn(-1);
      ASSERT_TRUE(p->IsAlive);
    }
    // Gives the components time to react: the motor must still be at rest after running, and the
    // animator picks up its fall flag from a frame update.
    m.stepFrames(3);
    c.check(*p);
  }
}

TEST(Characters, ReserveAndInstantHeals) {
  struct Case {
    const char* name;
    int hp, pill, rate, usePill, useHeal;
    int ticks;
    int expectHp, expectPill;
  };
  // A tick costs one Pill whatever the rate is: 99 health with rate 5 stops at 100 and Pill goes
  // from 3 to 2. Adding 250 to 90 gives 340, which would wrap to 84 in a byte, so the sum has to
  // be limited before it is stored. Using 200 on a reserve of 10 stops at 100.
  const Case cases[] = {
      {"an empty reserve changes nothing", 50, 0, 1, 0, 0, 1, 50, 0},
      {"a tick at full health still spends the reserve", 100, 1, 1, 0, 0, 1, 100, 0},
      {"a tick heals up to the maximum", 99, 3, 5, 0, 0, 1, 100, 2},
      {"the reserve is capped, never wrapped", 100, 10, 1, 200, 0, 0, 100, 100},
      {"a heal is capped, never wrapped", 90, 0, 1, 0, 250, 0, 100, 0},
  };
  for (const Case& c : cases) {
    Match m;
    WorldScope s(m.world());
    HumanCharacter* p = m.player();
    // Stops the character's own timer, so that the ticks made by hand below are the only ones.
    p->cancelCall(&HumanCharacterBase::pillUpdate);
    p->HP = static_cast<uint8_t>(c.hp);
    p->Pill = static_cast<uint8_t>(c.pill);
    p->RegetRate = static_cast<uint8_t>(c.rate);
    // Zero in the table means that the call is not made at all, not that it is made with an amount
    // of zero.
    if (c.usePill) p->UsePill(static_cast<uint8_t>(c.usePill));
    if (c.useHeal) p->UseHeal(static_cast<uint8_t>(c.useHeal));
    for (int i = 0; i < c.ticks; ++i) p->pillUpdate();
    EXPECT_EQ(int(p->HP.get()), c.expectHp) << c.name;
    EXPECT_EQ(int(p->Pill.get()), c.expectPill) << c.name;
  }
}

TEST(Characters, TheReserveTicksOncePerSecond) {
  Match m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  p->Pill = 3;
  // Two ticks fall in this window, taking Pill from 3 to 2 to 1. The extra 0.05 seconds absorbs
  // frame rounding without making room for a third.
  m.stepSeconds(2.05);
  EXPECT_EQ(int(p->Pill.get()), 1);
}

TEST(Characters, AutomaticRespawnAfterTheDelay) {
  Match m;
  m.addBot();
  m.startBattle();
  WorldScope s(m.world());
  PlayerManager* pm = Valkor::of(m.world()).playerManager.get();
  pm->AutoRespawn = true;
  // Without this flag the lethal hit would open the revive offer and stop game time, leaving the
  // player alive and the respawn timer with nothing to do.
  Valkor::of(m.world()).Hud->noFirstDie = true;
  HumanCharacter* p = m.player();
  // The same character is expected back about three seconds later, so it must not be removed in
  // the meantime.
  p->DestroyOnDead = false;
  p->HP = 2;
  double deathAt = m.world().time().time;
  p->ApplyDamage(30, vec3::up(), -1, 0);
  ASSERT_FALSE(p->IsAlive);
  m.stepFrames(1);
  // The countdown starts at 3 on death, and after one frame it has lost no more than that frame,
  // hence the small tolerance.
  EXPECT_NEAR(pm->respawnTimer, 3, 0.05);
  while (!p->IsAlive && m.world().time().time < deathAt + 5) m.stepFrames(1);
  // The loop above gives up after five seconds, so a respawn that never comes fails here and does
  // not hang the run.
  EXPECT_TRUE(p->IsAlive);
  EXPECT_GT(m.world().time().time, deathAt + 3);
  EXPECT_LT(m.world().time().time, deathAt + 3.1);
}

TEST(Characters, FindASpawnPointPicksTheIndexedSpawnerOrARandomOne) {
  test::TestWorld tw;
  for (int i = 0; i < 3; ++i) {
    auto* s = tw->createObject("s")->addComponent<PlayerSpawner>();
    s->Index = i;
    s->transform().localPosition = {float(i * 10), 0, 0};
  }
  // Index 2 sits at x = 20. The lookup goes by the Index value, and the spacing of 10 lets x alone
  // tell which spawner was chosen.
  EXPECT_EQ(PlayerManager::FindASpawnPoint(tw.world(), 2), (vec3{20, 0, 0}));
  // Neither 5 nor -1 matches a spawner, so both fall back to a random one. Over 400 draws a
  // missing position is practically impossible, and the set comparison also rules out a position
  // that belongs to no spawner.
  std::set<float> seen;
  for (int i = 0; i < 200; ++i) {
    seen.insert(PlayerManager::FindASpawnPoint(tw.world(), 5).x);
    seen.insert(PlayerManager::FindASpawnPoint(tw.world(), -1).x);
  }
  EXPECT_EQ(seen, (std::set<float>{0, 10, 20}));
  // A world without spawners gives the origin and not an error.
  test::TestWorld empty;
  EXPECT_EQ(PlayerManager::FindASpawnPoint(empty.world(), 0), vec3::zero());
}

TEST(PlayerList, TextRoundTripAndMalformedForms) {
  // The fields are ID, score, team, deaths and name. The text turns these rows into columns: ids,
  // teams, scores, deaths, names, and last the team list, with "|" between columns and a comma
  // after each entry. The row with ID -1 is a bot and is left out.
  std::vector<PlayerData> players{{5, 2, "A", 0, "Li"}, {9, 0, "A", 1, "Wu"}, {-1, 7, "B", 0, "bot"}};
  std::string text = PlayersManager::toText(players, {"A"});
  EXPECT_EQ(text, "5,9,|A,A,|2,0,|0,1,|Li,Wu,|A,");
  EXPECT_EQ(PlayersManager::toText({}, {}), "|||||");

  std::vector<PlayerData> back;
  std::vector<std::string> teams;
  PlayersManager::fromText(text, back, teams);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].ID, 9);
  EXPECT_EQ(back[1].Dead, 1);
  EXPECT_EQ(back[1].Name, "Wu");
  // The trailing comma in "A," yields an extra empty team when read back, while the trailing comma
  // after the ids does not add a player.
  EXPECT_EQ(teams, (std::vector<std::string>{"A", ""}));

  struct Case {
    const char* text;
    size_t players;
  };
  // The ids decide how many players there are: "5,6,7," gives three although only one name
  // follows. The text with five columns in place of six gives none. The two vectors are reused
  // between rows, so the counts also show that old contents are thrown away.
  for (const Case& c : std::initializer_list<Case>{{"|||||", 0}, {"5,|A,|1,|0,|x,", 0}, {"", 0},
                                                   {"5,6,7,|A,|x,|,,|Li,|", 3}, {"x,|||||", 1}, {"||||||||||", 0}}) {
    PlayersManager::fromText(c.text, back, teams);
    EXPECT_EQ(back.size(), c.players) << c.text;
  }
  // Parsed again because the last row of the loop left the vector empty.
  PlayersManager::fromText("5,6,7,|A,|x,|,,|Li,|", back, teams);
  EXPECT_EQ(back[0].Score, 0) << "an unparsable number reads as 0";
  EXPECT_EQ(back[2].Name, "") << "a missing entry reads as empty";

  // A leaving player's row goes, and its team with it once nobody else carries it.
  test::TestWorld tw;
  auto* list = tw->createObject("list")->addComponent<PlayersManager>();
  list->UpdatePlayerInfo(5, "Li", "A");
  list->UpdatePlayerInfo(9, "Wu", "B");
  list->UpdatePlayerInfo(11, "Ma", "B");
  // Team B survives this removal because player 11 still carries it. Team A goes with player 5 in
  // the next removal, since nobody else is in it.
  list->RemovePlayer(9);
  EXPECT_EQ(list->TeamsList, (std::vector<std::string>{"A", "B"}));
  list->RemovePlayer(5);
  EXPECT_EQ(list->PlayersData.get(), "11,|B,|0,|0,|Ma,|B,");

  // Commas and bars are the separators of the list text, so a name that kept them would shift the
  // columns for every reader.
  EXPECT_EQ(PlayersManager::clean("a,b|c\nd"), "a_b_c_d");
  EXPECT_LE(PlayersManager::clean(std::string(500, 'x')).size(), 32u);
}

TEST(PlayerList, KillsAndDeathsReachEveryClient) {
  Match m;
  WorldScope s(m.world());
  PlayersManager* list = m.controller()->playersManager.get();
  ScoreManager* score = m.controller()->scoreManager.get();
  int me = m.player()->NetID;
  // The first argument is the killer and the second the one killed. An id of -1 has no row, so
  // this call raises only the player's deaths and the next one only the player's score.
  score->UpdateScore(-1, me, 1);  // a bot killed the player
  EXPECT_EQ(list->GetPlayerData(me).Dead, 1);
  EXPECT_EQ(list->GetPlayerData(me).Score, 0);
  score->UpdateScore(me, -1, 1);  // the player killed a bot
  EXPECT_EQ(list->GetPlayerData(me).Score, 1);
  // An unknown id gives a default entry with ID 0, so a caller can tell the two apart without a
  // null check.
  EXPECT_EQ(list->GetPlayerData(12345).ID, 0);
  // The announcement carries the killer's score after the kill.
  EXPECT_EQ(m.linesOf("score"), (std::vector<std::string>{std::to_string(me) + " 1"}));
}

TEST(CharacterBytes, StreamIsDamageBaseThenCharacterBaseThenReserveWithTheSharedBit) {
  test::TestWorld tw;
  auto* c = tw->createObject("c")->addComponent<HumanCharacter>();
  c->HP = 90;
  c->Team = 2;
  c->NetID = -1;
  c->UserID = "u";
  c->UserName = "Li";
  c->LastHitByID = 3;
  c->CharacterKey = "k";
  c->MovementIndex = 4;
  c->positionSync = vec3{1, 0, 0};
  c->rotationYSync = 0.f;
  c->Pill = 7;
  NetWriter full;
  c->writeFull(full);
  // The values come in the order of the assignments above. An int is written seven bits at a time,
  // low bits first, so -1 takes five bytes: four of 0xFF and a last 0x0F for the remaining four
  // bits. A string is its length and then its characters, and a float is four little-endian bytes,
  // so 1.0 ends in 0x80, 0x3F.
  Bytes expectFull{0x5A, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 'u', 0x02, 'L', 'i', 0x03,  // damage base
                   0x01, 'k', 0x04, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00,  // character base
                   0x07};                   // Pill
  EXPECT_EQ(full.data(), expectFull);

  // Bit 0x10 is UserName in the damage base and Pill in the reserve's level: both go.
  c->clearDirtyBits();
  // The argument is a bit number, not a mask: bit 4 is 0x10.
  c->setDirtyBit(4);
  NetWriter delta;
  c->writeDelta(delta);
  // Each of the three levels writes the mask and then its own fields for the set bits. The damage
  // base sends the name, the character base has no field on this bit and sends the bare mask, and
  // the last level sends Pill. A reader has to take the mask at each level, even where no value
  // follows.
  Bytes expectDelta{0x10, 0x02, 'L', 'i', 0x10, 0x10, 0x07};
  EXPECT_EQ(delta.data(), expectDelta);
}

// The character template instantiated on the server: each value its table registers, written
// on the copy, marks the copy's own bit and leaves the template untouched.
TEST(CharacterBytes, EachRegisteredValueOfAnInstantiatedCharacterWritesTheCopy) {
  test::HostedMatch m;
  m.stepFrames(2);
  WorldScope s(m.world());
  SceneObject* proto = m.world().findTemplate("PlayerCharacter");
  auto* c = m.world().instantiate(*proto)->getComponent<HumanCharacter>();
  const auto* original = proto->getComponent<HumanCharacter>();
  // The keys must match the names in the network table exactly, because the loop looks up each
  // registered field here.
  const std::map<std::string, std::function<void()>> writes{
      {"HP", [&] { c->HP = 42; }},
      {"Team", [&] { c->Team = 3; }},
      {"NetID", [&] { c->NetID = 17; }},
      {"UserID", [&] { c->UserID = "uid"; }},
      {"UserName", [&] { c->UserName = "Li"; }},
      {"LastHitByID", [&] { c->LastHitByID = 5; }},
      {"CharacterKey", [&] { c->CharacterKey = "k"; }},
      {"MovementIndex", [&] { c->MovementIndex = 2; }},
      {"positionSync", [&] { c->positionSync = vec3{1, 2, 3}; }},
      {"rotationYSync", [&] { c->rotationYSync = 90.f; }},
      {"Pill", [&] { c->Pill = 30; }},
  };
  size_t fields = 0;
  for (auto& level : c->netTable()->levels)
    for (auto& f : level.fields) {
      ++fields;
      SCOPED_TRACE(f.name);
      ASSERT_TRUE(writes.count(f.name)) << "a registered value without a case here";
      c->clearDirtyBits();
      writes.at(f.name)();
      // The bits are cleared before each write, so an exact match shows that the write set its own
      // bit and no other.
      EXPECT_EQ(c->dirtyBits(), 1u << f.bit);
    }
  // The lookup above catches a field without an entry in the map; this count catches an entry
  // whose field is no longer registered.
  EXPECT_EQ(fields, writes.size());
  EXPECT_EQ(original->dirtyBits(), 0u);
  EXPECT_EQ(original->UserName.get(), "");
  EXPECT_EQ(original->Pill.get(), 0);
  // Two fields on different levels share one bit, so a change to either sends both.
  EXPECT_EQ(c->netTable()->field("Pill")->bit, c->netTable()->field("UserName")->bit);
}

TEST(HitZones, DamageIsClampedNotWrappedAndArmourBounded) {
  struct Case {
    int damage;
    float mult;
    std::optional<float> armour;
    int expect;
  };
  // 200 times 2 is 400, which would wrap to 144 in a byte but must stop at 255. Armour is the
  // share taken away, limited to 0 to 1: 0.5 halves 50 to 25, 1.5 counts as full and -1 as none.
  // The result is cut, not rounded, so 5.5 becomes 5, and a negative multiplier gives 0 instead of
  // healing.
  for (const Case& c : std::initializer_list<Case>{{200, 2.f, std::nullopt, 255},
                                                   {50, 1.f, 0.5f, 25},
                                                   {50, 1.f, 1.5f, 0},
                                                   {50, 1.f, -1.f, 50},
                                                   {10, 0.55f, std::nullopt, 5},
                                                   {10, -3.f, std::nullopt, 0}})
    EXPECT_EQ(int(HitMark::zoneDamage(static_cast<uint8_t>(c.damage), c.mult, c.armour)), c.expect)
        << c.damage << " x " << c.mult;
}

TEST(Characters, AClientThatLeavesLeavesThePlayerListAndItsPlayerObjectGoes) {
  Match host;
  // Held by pointer so that the client can be destroyed in the middle of the test while the host
  // runs on.
  auto client = std::make_unique<test::JoinedClient>(host);
  client->stepBoth(20);
  PlayersManager* list = host.controller()->playersManager.get();
  ASSERT_EQ(list->PlayerList.size(), 2u);
  NetConnection* remote = nullptr;
  for (NetConnection* c : NetworkManager::of(host.world()).connections())
    if (!c->isLocal) remote = c;
  ASSERT_NE(remote, nullptr);
  // Copied before the client goes, because the connection drops out of the host's list and remote
  // must not be used after that.
  Ref<SceneObject> playerObject = remote->playerObject;
  ASSERT_TRUE(playerObject);
  client.reset();  // the client's transport goes: the host sees the connection drop
  host.stepFrames(5);
  EXPECT_EQ(list->PlayerList.size(), 1u);
  EXPECT_FALSE(playerObject);
  EXPECT_EQ(NetworkManager::of(host.world()).connections().size(), 1u);
}

TEST(Characters, ARemoteClientsForgedIdentityClaimsAreRefused) {
  Match host;
  test::JoinedClient client(host);
  client.stepBoth(20);
  HumanCharacter* victim = host.player();
  ASSERT_NE(victim, nullptr);
  std::string hostUid = Valkor::of(host.world()).gameManager->UserID;
  NetConnection* remote = nullptr;
  for (NetConnection* c : NetworkManager::of(host.world()).connections())
    if (!c->isLocal) remote = c;
  ASSERT_NE(remote, nullptr);

  // The client's own connector claims the host player's id and character.
  PlayerConnector* mine = nullptr;
  for (PlayerConnector* c : client.world().findObjectsOfType<PlayerConnector>())
    if (c->isLocalPlayer()) mine = c;
  ASSERT_NE(mine, nullptr);
  {
    // The calls below are made from the client's side. Their effect on the host is looked at only
    // after both worlds have stepped.
    WorldScope s(client.world());
    // The name and team carry the list's own separators on purpose, so one call tests both the
    // claimed id and the cleaning of text.
    mine->command(&PlayerConnector::CmdTellServerMyInfo, victim->NetID.get(), std::string("Mallory,|"),
                  std::string("T|"), std::string("v"));
    mine->command(&PlayerConnector::CmdRequestAuthorizedCharacter, hostUid, victim->NetID.get());
    // A server-only command does not even leave the client; straight onto the wire it is dropped.
    HumanCharacter* copy = nullptr;
    for (HumanCharacter* c : client.world().findObjectsOfType<HumanCharacter>()) copy = c;
    ASSERT_NE(copy, nullptr);
    copy->command(&DamageManager::CmdGetAuthorized, 77);
  }
  client.stepBoth(10);
  EXPECT_EQ(victim->connectionToClient(), NetworkManager::of(host.world()).localConnection())
      << "the host player's character stays the host's";
  // 77 is the value sent with the server-only command, so finding it here would mean that the host
  // had carried the command out.
  EXPECT_NE(victim->NetID.get(), 77);
  PlayersManager* list = host.controller()->playersManager.get();
  for (auto& p : list->PlayerList) {
    EXPECT_EQ(p.Name.find_first_of(",|"), std::string::npos);
    EXPECT_EQ(p.Team.find_first_of(",|"), std::string::npos);
  }
  EXPECT_EQ(list->PlayerList.size(), 2u) << "the client is listed under its own connector's id";
  // The client joined last, so its row is at the back. It must be a row of its own and not the
  // host player's entry taken over.
  EXPECT_NE(list->PlayerList.back().ID, victim->NetID.get());
}

// On a remote client a character is its own when its connection owns it, or, not yet owned by
// anyone (the waiting-player chain), when it carries the player's id; a character another
// connection owns is never its own, whatever id it carries.
TEST(Characters, OnARemoteClientACharacterIsMineByOwnershipNotByAClaimedId) {
  Match host;
  test::JoinedClient client(host);
  client.stepBoth(20);
  std::string clientUid = Valkor::of(client.world()).gameManager->UserID;
  NetworkManager& net = NetworkManager::of(host.world());
  NetConnection* remote = nullptr;
  for (NetConnection* c : net.connections())
    if (!c->isLocal) remote = c;
  ASSERT_NE(remote, nullptr);
  struct Case {
    const char* what;
    NetConnection* owner;
    std::string userId;
    int netId;
    bool mine;
  };
  // An owner settles the matter whatever the ids say, as the first and third rows show. Without an
  // owner the player's id has to match and NetID must not be -1: 0 is accepted as still waiting,
  // -1 marks a bot.
  const Case cases[] = {
      {"another connection owns it, with the player's id", net.localConnection(), clientUid, 42, false},
      {"nobody owns it yet, with the player's id", nullptr, clientUid, 0, true},
      {"this connection owns it", remote, "someone", 43, true},
      {"nobody owns it, with another id", nullptr, "someone", 0, false},
      {"a bot with the player's id", nullptr, clientUid, -1, false},
  };
  // Kept in the same order as the cases, since the second loop pairs them by index.
  std::vector<uint32_t> ids;
  {
    WorldScope s(host.world());
    for (const Case& c : cases) {
      SceneObject* o = host.world().instantiate(*host.world().findTemplate("PlayerCharacter"), {9, 0, 9}, quat::identity());
      auto* ch = o->getComponent<CharacterSystem>();
      ch->UserID = c.userId;
      ch->NetID = c.netId;
      net.spawn(o, c.owner);
      // netId() identifies the object on the network and is the same on host and client, unlike
      // the pointer. It is not the NetID field, which belongs to the player and is set by the
      // case.
      ids.push_back(ch->netId());
    }
  }
  client.stepBoth(10);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    SceneObject* copy = NetworkManager::of(client.world()).spawnedObject(ids[i]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getComponent<CharacterSystem>()->IsMine, cases[i].mine);
  }
}

// Counts the "Respawn" messages its object receives.
class RespawnCounter : public Component {
  VALKOR_COMPONENT(RespawnCounter, Component)

 public:
  int respawns = 0;
  void Respawn() { ++respawns; }
  // Ties the message name to the method, so that a message sent by name to the object reaches the
  // counter.
  static void describe(Ops<RespawnCounter>& ops) { ops.message("Respawn", &RespawnCounter::Respawn); }
};

// A dedicated server runs the character chain's server-side effects itself, with only remote
// clients: the spawn places the character, a state change reaches the server's copy, a kill is
// scored and the dead body goes, the killed player learns its rank, and a respawn runs there.
TEST(Characters, TheCharacterChainRunsOnAServerWithOnlyRemoteClients) {
  test::HostedMatch server({}, content::minimal(), /*dedicated=*/true);
  test::JoinedClient client(server);
  std::vector<std::string> clientLines;
  // Subscribed before the first step, so that no line from the client's timeline is missed.
  Timeline::of(client.world()).subscribe([&](std::string_view kind, std::string_view text) {
    clientLines.push_back(std::string(kind) + " " + std::string(text));
  });
  client.stepBoth(20);
  NetworkManager& net = NetworkManager::of(server.world());
  ASSERT_FALSE(net.isClient());
  NetConnection* remote = nullptr;
  for (NetConnection* c : net.connections())
    if (!c->isLocal && c->ready) remote = c;
  ASSERT_NE(remote, nullptr);
  BattleRoyaleGamePlay* match = server.controller();
  ASSERT_NE(match, nullptr);
  server.startBattle();

  // -1 means not reported yet. The player's id is read from the server's copy of the connector
  // that belongs to this connection.
  int playerId = -1;
  for (PlayerConnector* c : server.world().findObjectsOfType<PlayerConnector>())
    if (c->ConnectedID == remote->connectionId) playerId = c->PlayerNetID;
  ASSERT_NE(playerId, -1) << "the client told the server its info";
  CharacterSystem* human = nullptr;
  {
    WorldScope s(server.world());
    GameNetwork* gn = Valkor::of(server.world()).gameNetwork.get();
    ASSERT_NE(gn, nullptr);
    // Called directly on the server with the remote connection as the sender, so the new character
    // becomes that connection's player object, which the next line reads.
    gn->RequestSpawnPlayer(vec3::zero(), playerId, remote->userId, remote->userName, 0, "", 0, 0, *remote);
    human = remote->playerObject ? remote->playerObject->getComponent<CharacterSystem>() : nullptr;
  }
  ASSERT_NE(human, nullptr);
  human->HPmax = 150;  // no difficulty cap on the hit
  human->HP = 150;
  EXPECT_EQ(human->positionSync.get(), human->transform().position()) << "the spawned step ran on the server";

  CharacterSystem* bot = server.addCharacter({3, 0, 3});
  // The client-call bodies run on a server without a HUD (and without a camera or a local player).
  if (PlayerHUDCanvas* hud = Valkor::of(server.world()).Hud.get()) server.world().destroy(&hud->object());
  client.stepBoth(5);
  ASSERT_FALSE(Valkor::of(server.world()).Hud);
  {
    WorldScope s(server.world());
    human->ChangeState(2);
    bot->ApplyDamage(255, vec3::up(), human->NetID, 0);
  }
  EXPECT_EQ(human->MovementIndex.get(), 2) << "the state change reached the server's copy";
  EXPECT_EQ(server.count("kill \"" + std::to_string(playerId) + "\" \"bot\""), 1);
  EXPECT_EQ(match->playersManager->GetPlayerData(playerId).Score, 1) << "the kill is scored";
  Ref<SceneObject> body(&bot->object());
  // 300 frames last longer than the removal delay, and the server has to carry out the removal
  // itself.
  client.stepBoth(5 * 60);
  EXPECT_FALSE(body) << "the dead character goes";

  {
    WorldScope s(server.world());
    human->ApplyDamage(255, vec3::up(), -1, 0);
  }
  client.stepBoth(5);
  // rfind with position 0 is a test for the start of the line, so the rank number itself stays
  // open. Exactly one line is expected, so a repeated announcement fails too.
  EXPECT_EQ(std::count_if(clientLines.begin(), clientLines.end(),
                          [](const std::string& l) { return l.rfind("match killed rank ", 0) == 0; }),
            1)
      << "the killed player learns its rank";

  // Added to the server's copy after the death. The few frames since then are too short for the
  // character to have been removed.
  auto* counter = human->object().addComponent<RespawnCounter>();
  {
    WorldScope s(server.world());
    human->HP = 0;
    human->ReSpawn(0);
  }
  // No frame is stepped after ReSpawn, so the message has to arrive within the call itself, and
  // exactly once.
  EXPECT_EQ(counter->respawns, 1) << "the respawn ran on the server";
}

}  // namespace
}  // namespace valkor
