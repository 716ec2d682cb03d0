/*
 * Checks how a character's position travels from the copy that controls it to the copies that
 * follow it, and how movement speed and animation are derived. The first tests use one hosted
 * match and write the synchronised fields directly; a changed NetID makes a character count as not
 * owned, so that it follows positionSync. Later tests step a host and a client together over a
 * simulated connection, and the last one does so over real sockets. Sends and smoothing depend on
 * game time, so many waits are exact frame counts at 60 frames a second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/animator.h"
#include "engine/input.h"
#include "game/content/builders.h"
#include "game/character/human_character.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/ui/player_hud_canvas.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "net/enet_transport.h"
#include "net/network_manager.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

constexpr float kFrame = 1.f / 60;

struct Match : test::HostedMatch {
  Match() { stepFrames(5); }
  HumanCharacter* player() {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    return pm && pm->PlayingCharacter ? pm->PlayingCharacter->as<HumanCharacter>() : nullptr;
  }
  float now() { return static_cast<float>(world().time().time); }
};

TEST(MovementSpeed, TheBodyStatePresetGivesTheSpeedAndAStatePastThePresetsGoesBackToZero) {
  Match m;
  WorldScope s(m.world());
  CharacterSystem* c = m.addCharacter({50, 0, 50});
  c->MovementPreset = {{3, 5}, {1.5f, 2}, {0.5f, 1}};
  c->MovementPreset[1].UpperWeightBlend = 0.25f;
  // GetCurrentMoveSpeed also stores the maximum and may rewrite MovementIndex, so it is called
  // before those two are read. Index 1 without sprint gives 1.5 and index 2 with sprint gives the
  // preset's maximum, 1. Index 3 is past the three presets, so it goes back to 0 and gives 3.
  struct Case {
    uint8_t index;
    bool sprint;
    float speed, max;
    uint8_t indexAfter;
  } cases[] = {{0, false, 3, 5, 0}, {0, true, 5, 5, 0}, {1, false, 1.5f, 2, 1}, {2, true, 1, 1, 2}, {3, false, 3, 5, 0}};
  for (const Case& k : cases) {
    c->MovementIndex = k.index;
    c->Sprint = k.sprint;
    EXPECT_EQ(c->GetCurrentMoveSpeed(), k.speed) << int(k.index);
    EXPECT_EQ(c->CurrentMoveSpeedMax, k.max);
    EXPECT_EQ(c->MovementIndex.get(), k.indexAfter);
  }
  c->MovementIndex = 1;
  c->GetCurrentMoveSpeed();
  // The preset's UpperWeightBlend reaches animator layer 1 as part of the speed query, not in a
  // separate step.
  EXPECT_EQ(c->animator->getLayerWeight(1), 0.25f);
  c->MovementPreset.clear();
  c->CurrentMoveSpeed = 0.9f;
  EXPECT_EQ(c->GetCurrentMoveSpeed(), 0.9f) << "without presets the stored speed stays";
}

// Times at which the controlling copy's sends changed the synchronised position of a bot that
// moves a little every frame.
std::vector<float> sendTimes(Match& m, CharacterSystem* c, float seconds) {
  std::vector<float> out;
  vec3 last = c->positionSync;
  for (int f = 0; f < int(seconds * 60); ++f) {
    // The small shift makes each send carry a new position. A send that repeated the old one would
    // leave positionSync equal to the last value and go unnoticed.
    c->transform().translate({0.001f, 0, 0});
    m.stepFrames(1);
    if (!(c->positionSync.get() == last)) {
      out.push_back(m.now());
      last = c->positionSync;
    }
  }
  return out;
}

TEST(MovementSync, ABotAloneSendsEveryTwoSecondsAndTenTimesAsOftenWithCompany) {
  Match m;
  WorldScope s(m.world());
  CharacterSystem* bot = m.addCharacter({60, 0, 60});
  m.stepFrames(70);  // landed, and the target registry knows the tag
  std::vector<float> alone = sendTimes(m, bot, 9);
  ASSERT_GE(alone.size(), 3u);
  for (size_t i = 1; i < alone.size(); ++i) {
    // The lower bound allows for float rounding. The upper one adds a frame, because a send can
    // happen only when a frame runs and so may come up to 1/60 s after it is due.
    EXPECT_GT(alone[i] - alone[i - 1], 2.f - 1e-4f);
    EXPECT_LE(alone[i] - alone[i - 1], 2.f + kFrame + 1e-4f);
  }
  m.addCharacter({62, 0, 60}, 150, "company");
  sendTimes(m, bot, 2.5f);  // the next proximity checks (once a second) see the company
  std::vector<float> near = sendTimes(m, bot, 3);
  // Three seconds at 0.2 s apart make about 15 sends, or about 13 if each is a frame late, so 10
  // leaves some slack.
  ASSERT_GE(near.size(), 10u);
  for (size_t i = 1; i < near.size(); ++i) {
    EXPECT_GT(near[i] - near[i - 1], 0.2f - 1e-4f);
    EXPECT_LE(near[i] - near[i - 1], 0.2f + kFrame + 1e-4f);
  }
  EXPECT_TRUE(bot->isSeeAround);
}

TEST(MovementSync, ADeadCharacterSendsNoUpdatesAndARateOfZeroCountsAsTheDefault) {
  Match m;
  WorldScope s(m.world());
  CharacterSystem* bot = m.addCharacter({60, 0, 60});
  // Neither zero nor a negative rate can give a usable interval; both have to fall back to the
  // default instead of stopping the sends or flooding the connection.
  bot->SendRate = 0;
  bot->FarSendRate = -3;
  m.stepFrames(70);
  EXPECT_GE(sendTimes(m, bot, 4.5f).size(), 2u) << "the default far rate: every 2 s";
  bot->IsAlive = false;
  // The helper goes on moving the dead character each frame, so the silence does not come from
  // standing still.
  EXPECT_TRUE(sendTimes(m, bot, 5).empty());
}

TEST(MovementSync, AFollowingCopyIsDrawnAtTheMidpointOfItsLastTwoUpdatesHalfAnIntervalLater) {
  Match m;
  WorldScope s(m.world());
  // A player's character that this device does not own: this copy follows its updates.
  CharacterSystem* c = m.addCharacter({0, 0, 0});
  // An identity that is not this device's own turns the character into a follower, which the
  // IsMine check below confirms.
  c->NetID = 77;
  m.stepFrames(2);
  ASSERT_FALSE(c->IsMine);
  const vec3 a{10, 0, 0}, b{12, 0, 4};
  c->positionSync = a;
  m.stepFrames(1);
  // One frame to notice a, eleven more, and the frame that notices b put 12 frames, or 0.2 s,
  // between the two arrivals. That gap becomes latencyTime, the span over which the copy moves
  // from a to b.
  m.stepFrames(11);
  c->positionSync = b;
  m.stepFrames(1);  // noticed: the two arrivals are 0.2 s apart
  EXPECT_NEAR(c->latencyTime, 0.2f, 1e-3f);
  m.stepFrames(5);
  vec3 before = c->transform().position();
  m.stepFrames(1);  // 0.1 s after the newest arrived
  // Six frames after b was noticed, 0.1 s of the 0.2 s has passed, so the target is halfway: (11,
  // 0, 2). The character itself covers 0.6 of its remaining distance to that target in this frame,
  // which is why its position before the frame is needed for the expected value.
  vec3 mid = (a + b) * 0.5f;
  EXPECT_NEAR(c->positionInterpolate.x, mid.x, 1e-3f);
  EXPECT_NEAR(c->positionInterpolate.z, mid.z, 1e-3f);
  vec3 expect = before + (mid - before) * 0.6f;
  EXPECT_NEAR(c->transform().position().x, expect.x, 1e-3f);
  EXPECT_NEAR(c->transform().position().z, expect.z, 1e-3f);
  // Never beyond the newest update, however long the next one takes.
  m.stepFrames(300);
  EXPECT_NEAR(c->transform().position().x, b.x, 1e-3f);
  EXPECT_NEAR(c->transform().position().z, b.z, 1e-3f);
}

TEST(MovementSync, APausedFrameKeepsTheVelocityAndZeroLatencyFollowsAtOnce) {
  Match m;
  WorldScope s(m.world());
  CharacterSystem* c = m.addCharacter({0, 0, 0});
  c->NetID = 78;
  m.stepFrames(2);
  c->positionSync = vec3{4, 0, 0};
  c->timeLastTrip = m.now() + kFrame;  // the next arrival is seen at the same game time
  // With time stopped, neither the frame's length nor the gap between arrivals can be used as a
  // divisor. The velocity and the position have to stay finite, and the target goes straight to
  // the newest update.
  m.world().time().timeScale = 0;
  m.stepFrames(3);
  EXPECT_TRUE(std::isfinite(c->MoveVelocity.x) && std::isfinite(c->transform().position().x));
  EXPECT_NEAR(c->positionInterpolate.x, 4, 1e-4f) << "latency 0 follows with t = 1";
  m.world().time().timeScale = 1;
}

TEST(MovementSync, TheMovementAnimationValueByDirection) {
  Match m;
  WorldScope s(m.world());
  CharacterSystem* bot = m.addCharacter({70, 0, 70});
  m.stepFrames(90);  // on the ground
  // The value is not simply the speed with its sign: half a unit per second gives 0.5 in both
  // directions, 2 backward gives -2, and 2 forward gives 4.
  struct Case {
    float forward;  // units per second along the character's forward axis
    float expected;
  } cases[] = {{-0.5f, 0.5f}, {-2, -2}, {2, 4}, {0.5f, 0.5f}};
  for (const Case& k : cases) {
    bot->Move({0, 0, k.forward});
    m.stepFrames(10);
    EXPECT_NEAR(bot->animator->getFloat("Velocity"), k.expected, 1e-3f) << k.forward;
  }
}

TEST(MovementSync, TheOwnNameTagIsHiddenAndOthersShowWhileTheyLive) {
  Match m;
  WorldScope s(m.world());
  HumanCharacter* me = m.player();
  ASSERT_NE(me, nullptr);
  CharacterSystem* other = m.addCharacter({5, 0, 5});
  me->nameTag = m.world().createObject("Tag", &me->object());
  other->nameTag = m.world().createObject("Tag", &other->object());
  m.stepFrames(1);
  EXPECT_FALSE(me->nameTag->activeSelf());
  EXPECT_TRUE(other->nameTag->activeSelf());
  other->IsAlive = false;
  m.stepFrames(1);
  EXPECT_FALSE(other->nameTag->activeSelf());
}

// A host and a joined client whose connector asked for a character, as a spawn button does.
struct TwoPlayers {
  // The client is built from the host, so the host has to be declared first; it is then also
  // destroyed last.
  test::HostedMatch host;
  test::JoinedClient client{host};
  CharacterSystem* mine = nullptr;    // the client's player, on the client
  CharacterSystem* onHost = nullptr;  // the same character on the host
  CharacterSystem* hostPlayer = nullptr;
  CharacterSystem* hostPlayerOnClient = nullptr;

  TwoPlayers() {
    host.stepFrames(5);
    client.stepBoth(20);
    client.requestSpawn();
    for (int f = 0; f < 600 && !(mine && onHost && hostPlayer && hostPlayerOnClient); ++f) {
      client.stepBoth(1);
      // Cleared on each pass so that the pointers come from one and the same frame and none is
      // left over from an object that has gone. If the loop runs out with one still null, the
      // tests stop at their own assertions.
      mine = onHost = hostPlayer = hostPlayerOnClient = nullptr;
      for (HumanCharacter* c : client.world().findObjectsOfType<HumanCharacter>()) (c->IsMine ? mine : hostPlayerOnClient) = c;
      for (HumanCharacter* c : host.world().findObjectsOfType<HumanCharacter>()) (c->IsMine ? hostPlayer : onHost) = c;
    }
  }
};

TEST(MovementSync, TransformUpdatesOutsideTheMapOrNotFiniteAreDroppedOnlyTheLatterCounted) {
  TwoPlayers p;
  ASSERT_TRUE(p.mine && p.onHost);
  const NetStats& stats = NetworkManager::of(p.host.world()).stats();
  // The command is issued inside the client's world scope, and three shared steps then give it
  // time to cross to the host.
  auto send = [&](vec3 at, float yaw) {
    WorldScope s(p.client.world());
    p.mine->command(&CharacterSystem::CmdUpdateTransform, at, yaw);
    p.client.stepBoth(3);
  };
  send({20, 0, 30}, 90);
  EXPECT_EQ(p.onHost->positionSync.get(), (vec3{20, 0, 30}));
  // Later checks are relative to this count, so drops from joining do not matter.
  uint64_t malformed = stats.droppedMalformed;
  send({std::nanf(""), 0, 0}, 0);
  send({1, 0, 1}, std::numeric_limits<float>::infinity());
  EXPECT_EQ(stats.droppedMalformed, malformed + 2);
  // A place outside the limit is well formed, so it is ignored without raising the malformed
  // count. The host keeps the last accepted position, (20, 0, 30).
  send({151, 0, 0}, 0);  // the test map's half size is 100: 150 is the last place accepted
  EXPECT_EQ(p.onHost->positionSync.get(), (vec3{20, 0, 30}));
  send({0, 1e6f, -149}, 0);  // any finite height
  EXPECT_EQ(stats.droppedMalformed, malformed + 2);
  EXPECT_EQ(p.onHost->positionSync.get(), (vec3{0, 1e6f, -149}));
}

// Holds the stick of `w`'s HUD at `value` (a touch on the joystick) or lets it go. The first
// match of a profile keeps the move controls hidden until the tutorial shows them: they are shown.
void holdStick(World& w, vec2 value, bool begin) {
  if (PlayerHUDCanvas* hud = Valkor::of(w).Hud.get(); hud && hud->MoveBtn) hud->MoveBtn->setActive(true);
  Input& in = Input::of(w);
  // A value of length 1 puts the finger half the joystick's size from its centre, which is full
  // deflection. A zero value lifts finger 1 whatever `begin` says, and a non-zero value without
  // `begin` needs that finger to be down already.
  vec2 at = content::kJoystickAt + value * (content::kJoystickSize / 2);
  if (value == vec2{}) in.touchEnd(1);
  else if (begin) in.touchBegin(1, at);
  else in.touchMove(1, at);
}

TEST(MovementSync, AClientsCopyOfTheHostsWalkingPlayerTrailsByAtMostOneIntervalAndNeverRunsAhead) {
  TwoPlayers p;
  ASSERT_TRUE(p.hostPlayer && p.hostPlayerOnClient);
  const double latency = 0.05;
  p.host.network().setConditions({latency, 0, 0});
  p.client.stepBoth(120);  // both on the ground, updates flowing
  holdStick(p.host.world(), {0, 1}, true);
  const float speed = p.hostPlayer->MovementPreset[0].MoveSpeed;  // full stick: full speed
  vec3 start = p.hostPlayer->transform().position();
  vec3 dir = p.hostPlayer->transform().forward();
  float worstTrail = 0;
  for (int f = 0; f < 60 * 3; ++f) {
    p.client.stepBoth(1);
    // Both positions are projected on the walking direction from the same start, so height and
    // sideways differences do not count as trailing.
    float hostAlong = dot(p.hostPlayer->transform().position() - start, dir);
    float copyAlong = dot(p.hostPlayerOnClient->transform().position() - start, dir);
    EXPECT_LE(copyAlong, hostAlong + 1e-3f) << "frame " << f;
    float interval = 1 / p.hostPlayer->currentSendingRate;
    // The allowed distance is what the host walks during one send interval, the latency and two
    // frames. At five sends a second that is 0.2 + 0.05 + 0.033 = 0.283 s of walking.
    float bound = speed * (interval + float(latency) + 2 * kFrame);
    worstTrail = std::max(worstTrail, hostAlong - copyAlong);
    EXPECT_LE(hostAlong - copyAlong, bound) << "frame " << f;
  }
  EXPECT_GT(dot(p.hostPlayer->transform().position() - start, dir), speed * 2.5f) << "it walked";
  // Guards against an empty result: the copy must really have lagged at some time for the bounds
  // above to have tested anything.
  EXPECT_GT(worstTrail, 0.f);
}

TEST(MovementSync, TheHostsCopyOfAClientsPlayerFollowsTheClientsInput) {
  TwoPlayers p;
  ASSERT_TRUE(p.mine && p.onHost);
  p.host.network().setConditions({0.03, 0, 0});
  p.client.stepBoth(120);
  vec3 start = p.onHost->transform().position();
  holdStick(p.client.world(), {1, 0}, true);
  p.client.stepBoth(60 * 2);
  holdStick(p.client.world(), {}, false);
  p.client.stepBoth(60 * 3);  // longer than the slowest interval plus the latency
  vec3 there = p.mine->transform().position();
  EXPECT_GT(distance(there, start), 4.f) << "the client's character walked";
  EXPECT_LT(distance(p.onHost->transform().position(), there), 0.05f);
}

// Over real UDP on 127.0.0.1: a joined client's walk reaches the host's copy within a bounded time.
TEST(MovementSync, OverEnetTheHostsCopyOfAClientsPlayerFollowsItsWalk) {
  std::string error;
  // Port 0 lets the system pick a free port, so the address is read back from the listener before
  // it is moved into the host session.
  auto listener = enetListen({"127.0.0.1", 0}, 4, error);
  ASSERT_TRUE(listener) << error;
  Address at = listener->localAddress();
  SessionOptions ho;
  ho.plugin = std::make_shared<test::FakePlugin>();
  Session host(content::minimal(), ho);
  SessionOptions co;
  co.name = "client";
  co.seed = 9;
  co.plugin = std::make_shared<test::FakePlugin>();
  Session client(content::minimal(), co);
  ASSERT_TRUE(host.host(std::move(listener)));
  auto toServer = enetConnect(at, error);
  ASSERT_TRUE(toServer) << error;
  ASSERT_TRUE(client.join(std::move(toServer)));
  // The inner block ends the host's scope before the client's begins, so each world is stepped
  // under its own scope.
  auto stepBoth = [&] {
    {
      WorldScope s(host.world());
      host.world().step();
    }
    WorldScope s(client.world());
    client.world().step();
  };
  CharacterSystem *mine = nullptr, *onHost = nullptr;
  bool asked = false;
  auto wallStart = std::chrono::steady_clock::now();
  auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(); };
  // Simulated frames can run faster than real packets travel, so the wait is limited both by
  // frames and by wall time. The spawn is requested once, after the local connector has received
  // its PlayerNetID.
  for (int f = 0; f < 60 * 60 && wall() < 30 && !(mine && onHost); ++f) {
    stepBoth();
    if (!asked)
      for (PlayerConnector* c : client.world().findObjectsOfType<PlayerConnector>())
        if (c->isLocalPlayer() && c->PlayerNetID != -1) {
          WorldScope s(client.world());
          c->RequestSpawn(0);
          asked = true;
        }
    for (HumanCharacter* c : client.world().findObjectsOfType<HumanCharacter>())
      if (c->IsMine) mine = c;
    for (HumanCharacter* c : host.world().findObjectsOfType<HumanCharacter>())
      if (!c->IsMine) onHost = c;
  }
  ASSERT_TRUE(mine && onHost);
  for (int f = 0; f < 120; ++f) stepBoth();
  holdStick(client.world(), {0, 1}, true);
  for (int f = 0; f < 120; ++f) stepBoth();
  holdStick(client.world(), {}, false);
  vec3 there = mine->transform().position();
  bool followed = false;
  for (int f = 0; f < 60 * 10 && wall() < 60 && !followed; ++f) {
    stepBoth();
    // Compared with the client's position now, not the one saved when the stick was let go, since
    // the character may still slide a little.
    followed = distance(onHost->transform().position(), mine->transform().position()) < 0.05f;
  }
  EXPECT_GT(distance(there, vec3{1, 0, 2}), 3.f) << "the client's character walked";
  EXPECT_TRUE(followed);
}

}  // namespace
}  // namespace valkor
