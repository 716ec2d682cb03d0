/*
 * Flies airplanes through a hosted match and checks what leaves them and when: supply crates,
 * passengers and, after the jump, parachutes. A test spawns a plane, sets its distances and seats
 * a rider before time is stepped, because the plane acts on those values as it flies. It covers 20
 * units a second, which turns each distance into a time to wait. Two further tests look at
 * boarding when the battle starts and at what a joined client sees of the seats.
 */
#include <gtest/gtest.h>

#include "game/content/content.h"
#include "game/core/valkor.h"
#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/game_network.h"
#include "support/game_fixture.h"
#include "game/world/airplane.h"
#include "game/world/airplane_spawner.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/seat.h"

namespace valkor {
namespace {

struct PlaneMatch : test::HostedMatch {
  explicit PlaneMatch(int seats = 8) : test::HostedMatch({}, content(seats)) {
    WorldScope s(world());
    // The crate needs a NetIdentity because countCrates() searches by that component.
    SceneObject* crate = world().createTemplate("Crate");
    crate->addComponent<NetIdentity>();
    stepFrames(2);
  }
  // Static, because the constructor calls it before the base exists. Tests that build their own
  // match or client use it as well.
  static ContentData content(int seats) {
    ContentData d = content::minimal();
    d.world.planeSeats = seats;
    return d;
  }
  // A plane at `from` flying level towards (to.x, to.z).
  Airplane* plane(vec3 from, vec3 to) {
    WorldScope s(world());
    SceneObject* o = Valkor::of(world()).gameNetwork->RequestSpawnObject(world().findTemplate(content::kPlaneTemplate),
                                                                         from, quat::identity());
    // The target takes the plane's own height, so the y of `to` has no effect: from {0, 100, 0} to
    // {100, 0, 0} the plane stays at 100.
    o->transform.lookAt({to.x, from.y, to.z});
    return o->getComponent<Airplane>();
  }
  // The template carries a NetIdentity too but is not found by this search, as the case that
  // expects 0 crates relies on.
  int countCrates() {
    int n = 0;
    for (NetIdentity* i : world().findObjectsOfType<NetIdentity>()) n += i->object().templateName() == "Crate";
    return n;
  }
};

TEST(Plane, DropsItsCrateWithinTwentyUnitsHorizontallyAndOnlyThere) {
  struct Case {
    const char* name;
    vec3 from, dropAt;
    int crates;
  };
  // Only the horizontal gap counts. The first plane passes right over the point, 300 up, and the
  // second comes within 15; both stay inside the 20 units for many frames and must still drop just
  // one crate. The third never gets closer than 30.
  const Case cases[] = {
      {"high above the drop point", {-100, 300, 0}, {0, 0, 0}, 1},
      {"passing 15 units beside it", {-100, 50, 15}, {0, 0, 0}, 1},
      {"passing 30 units beside it", {-100, 50, 30}, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    PlaneMatch m;
    Airplane* a = m.plane(c.from, c.from + vec3{100, 0, 0});
    a->DropSupply = true;
    a->DropObject = m.world().findTemplate("Crate");
    a->dropPos = c.dropAt;
    m.stepGameSeconds(7);  // 140 units: past the drop point, before the battle starts
    EXPECT_EQ(m.countCrates(), c.crates) << c.name;
  }
}

TEST(Plane, EjectsAtItsEjectDistanceAndGoesAtItsFlyDistance) {
  PlaneMatch m;
  Airplane* a = m.plane({0, 100, 0}, {100, 0, 0});
  a->EjectDistance = 40;
  a->FlyDistance = 80;
  CharacterSystem* rider = m.addCharacter({0, 0, 0}, 150, "rider");
  auto* driver = rider->getComponent<CharacterDriver>();
  ASSERT_TRUE(a->SeatPassenger(a->FindFreeSeat(), *driver, "rider"));
  // The plane is gone by the end of the test, so its removal is read through a Ref and not through
  // the raw pointer.
  Ref<SceneObject> planeRef(&a->object());
  m.stepGameSeconds(1.9);  // 38 units at 20 a second
  EXPECT_TRUE(driver->CurrentVehicle) << "still aboard";
  m.stepGameSeconds(0.2);
  EXPECT_FALSE(driver->CurrentVehicle) << "thrown out at 40";
  EXPECT_TRUE(rider->getComponent<CharacterSkyDriving>()->isJumpped);
  EXPECT_EQ(rider->MovementIndex.get(), 3) << "falling";
  // In all 4.3 seconds have passed, which is 86 units and so beyond the fly distance.
  m.stepGameSeconds(2.2);
  EXPECT_FALSE(planeRef) << "removed at 80";
}

TEST(Plane, PassengersStillSeatedAtTheEndOfTheFlightAreThrownOutFirst) {
  PlaneMatch m;
  Airplane* a = m.plane({0, 100, 0}, {100, 0, 0});
  // The eject distance lies far beyond the end of the flight, so only the removal at 20 units,
  // after one second, can free the rider.
  a->EjectDistance = 5000;
  a->FlyDistance = 20;
  CharacterSystem* rider = m.addCharacter({0, 0, 0}, 150, "rider");
  a->SeatPassenger(a->FindFreeSeat(), *rider->getComponent<CharacterDriver>(), "rider");
  Ref<SceneObject> riderRef(&rider->object());
  m.stepGameSeconds(1.5);
  ASSERT_TRUE(riderRef) << "the character did not go down with the plane";
  EXPECT_EQ(rider->object().parent(), nullptr);
  // The rider was created at height 0, so being above 10 shows that it was let go from the plane
  // and is still falling.
  EXPECT_GT(rider->transform().position().y, 10);
}

TEST(Plane, CharactersWithoutAFreeSeatStayOnTheGround) {
  // The seats and the spawner are part of the content, so they must be set before the match is
  // built from it.
  ContentData d = PlaneMatch::content(3);
  d.map.hasAirplaneSpawner = true;
  d.map.airplaneSpawnerPosition = {0, 150, 0};
  d.map.airplaneSpawnerRadius = 200;
  test::HostedMatch m({}, d);
  m.stepFrames(2);
  for (int i = 0; i < 4; ++i) m.addCharacter({float(i * 3), 0, 5}, 150, "c" + std::to_string(i));
  m.startBattle();
  m.stepFrames(2);
  int seated = 0, ground = 0;
  for (CharacterDriver* d : m.world().findObjectsOfType<CharacterDriver>()) (d->CurrentVehicle ? seated : ground) += 1;
  // Four characters are added to the one the match already has, which makes five for three seats.
  // Those left behind still count as alive players.
  EXPECT_EQ(seated, 3);
  EXPECT_EQ(ground, 2);
  EXPECT_EQ(m.controller()->PlayersAliveMax.get(), 5);
  EXPECT_EQ(m.count("plane boarded 3 of 5"), 1);
}

TEST(Plane, ClientsLearnWhoSitsWhere) {
  PlaneMatch host;
  test::JoinedClient client(host, PlaneMatch::content(8));
  client.stepBoth(20);
  Airplane* a = host.plane({0, 100, 0}, {100, 0, 0});
  a->EjectDistance = 60;
  CharacterSystem* rider = host.addCharacter({0, 0, 0}, 150, "rider");
  {
    WorldScope s(host.world());
    // A fixed seat, not the first free one, lets the client's copy be checked against the same
    // index.
    a->SeatPassenger(2, *rider->getComponent<CharacterDriver>(), "rider");
  }
  client.stepBoth(20);
  NetworkManager& cn = NetworkManager::of(client.world());
  // Each world has its own objects, and the net id is what links a copy to its original.
  SceneObject* planeCopy = cn.spawnedObject(a->netId());
  SceneObject* riderCopy = cn.spawnedObject(rider->netId());
  ASSERT_TRUE(planeCopy && riderCopy);
  auto* copy = planeCopy->getComponent<Airplane>();
  EXPECT_EQ(riderCopy->parent(), &copy->Seats[2]->object()) << "seated in the same seat";
  EXPECT_EQ(riderCopy->getComponent<CharacterDriver>()->CurrentVehicle.get(), copy);
  // 60 units take 180 frames. The 20 frames already flown leave the client some time to hear of
  // the ejection.
  client.stepBoth(60 * 3);  // past the eject distance
  EXPECT_EQ(riderCopy->parent(), nullptr);
  EXPECT_FALSE(riderCopy->getComponent<CharacterDriver>()->CurrentVehicle);
}

TEST(Parachute, OpensByItselfAfterFiveSecondsAndLandsNotBeforeTwo) {
  PlaneMatch m;
  Airplane* a = m.plane({0, 400, 0}, {100, 0, 0});
  a->EjectDistance = 1;
  CharacterSystem* rider = m.addCharacter({0, 0, 0}, 150, "rider");
  auto* sky = rider->getComponent<CharacterSkyDriving>();
  a->SeatPassenger(a->FindFreeSeat(), *rider->getComponent<CharacterDriver>(), "rider");
  m.stepGameSeconds(0.2);
  ASSERT_TRUE(sky->isJumpped);
  // timeTmp holds the moment of the jump, from which the five seconds are counted.
  double jumped = sky->timeTmp;
  while (!sky->Released && m.world().time().time < jumped + 10) m.stepFrames(1);
  EXPECT_NEAR(m.world().time().time - jumped, 5, 0.05);
  EXPECT_EQ(rider->MovementIndex.get(), 4);
  while (!sky->isGrounded && m.world().time().time < jumped + 120) m.stepFrames(1);
  EXPECT_TRUE(sky->isGrounded);
  EXPECT_FALSE(sky->Released);
  EXPECT_EQ(rider->MovementIndex.get(), 0);
  EXPECT_EQ(m.count("land \"rider\""), 1);

  // A jump from just above the ground touches down at once but lands only after 2 s.
  Airplane* low = m.plane({0, 1.5f, 50}, {100, 0, 50});
  // The plane flies only 1.5 units up and ejects after half a unit, so the fall is over almost at
  // once.
  low->EjectDistance = 0.5f;
  CharacterSystem* hopper = m.addCharacter({0, 0, 50}, 150, "hopper");
  auto* hop = hopper->getComponent<CharacterSkyDriving>();
  low->SeatPassenger(low->FindFreeSeat(), *hopper->getComponent<CharacterDriver>(), "hopper");
  m.stepGameSeconds(1.5);
  ASSERT_TRUE(hop->isJumpped);
  // IsGrounded and isGrounded are two different members: the first reports contact with the
  // ground, the second that the jump has ended. At about 1.5 seconds only the first is true; one
  // second later the two-second minimum has passed.
  EXPECT_TRUE(hop->IsGrounded);
  EXPECT_FALSE(hop->isGrounded);
  m.stepGameSeconds(1.0);
  EXPECT_TRUE(hop->isGrounded);
}

}  // namespace
}  // namespace valkor
