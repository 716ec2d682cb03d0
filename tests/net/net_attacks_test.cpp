// Attacks on a running server, as tables over the multi-peer fixture: each row is what a hostile
// peer does and what must hold afterwards for it and for the honest players.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "multi_peer.h"
#include "probe_peers.h"
#include "net/net_tunables.h"

namespace valkor {
namespace {

using test::MultiPeer;
using test::kCmdPoke;
using test::Probe;
using test::ProbePeers;
using test::RawPeer;

// ---- identity at the handshake ----

struct IdentityCase {
  const char* what;
  bool dedicated;
  // Connects the hostile peer and greets; the peer the row judges.
  std::function<RawPeer&(MultiPeer&)> attack;
  bool refused;
};

TEST(NetAttacks, TheHandshakeRefusesAUserIdAlreadyBoundAndMakesOneForAnEmptyId) {
  const IdentityCase cases[] = {
      {"an id a live connection holds", false,
       [](MultiPeer& m) -> RawPeer& {
         RawPeer& r = m.addRaw();
         r.hello("id0");
         return r;
       },
       true},
      {"the host's own id", false,
       [](MultiPeer& m) -> RawPeer& {
         RawPeer& r = m.addRaw();
         r.hello("host-id");
         return r;
       },
       true},
      {"an id a connection that has not loaded the scene holds, on a dedicated server", true,
       [](MultiPeer& m) -> RawPeer& {
         m.addRaw().hello("twin");
         m.step(2);
         RawPeer& r = m.addRaw();
         r.hello("twin");
         return r;
       },
       true},
      {"an empty id", false,
       [](MultiPeer& m) -> RawPeer& {
         RawPeer& r = m.addRaw();
         r.hello("");
         return r;
       },
       false},
      {"an id its holder gave up by leaving", false,
       [](MultiPeer& m) -> RawPeer& {
         NetworkManager::of(m.clients[0]->world()).stop();
         m.step(3);
         RawPeer& r = m.addRaw();
         r.hello("id0");
         return r;
       },
       false},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.what);
    MultiPeer m({.dedicated = c.dedicated});
    NetConnection* honest = m.connectionOf("id0");
    ASSERT_NE(honest, nullptr);
    int honestId = honest->connectionId;
    RawPeer& r = c.attack(m);
    m.step(5);
    EXPECT_EQ(r.got(NetMsg::Reject), c.refused);
    EXPECT_EQ(r.got(NetMsg::Welcome), !c.refused);
    EXPECT_EQ(r.closed, c.refused);
    if (std::string(c.what) != "an id its holder gave up by leaving") {
      EXPECT_TRUE(m.honestStayed());
      NetConnection* still = m.connectionOf("id0");
      ASSERT_NE(still, nullptr) << "the honest player keeps its id";
      EXPECT_EQ(still->connectionId, honestId);
    }
    // Every live connection has an id of its own.
    std::set<std::string> ids;
    for (NetConnection* conn : m.serverNet().connections()) {
      if (!conn->greeted) continue;
      EXPECT_FALSE(conn->userId.empty());
      EXPECT_TRUE(ids.insert(conn->userId).second) << "two connections hold " << conn->userId;
    }
  }
}

TEST(NetAttacks, ServerMadeIdsForEmptyIdsDifferFromEveryClaimedOne) {
  MultiPeer m({.dedicated = true, .honestClients = 0});
  m.addRaw().hello("");
  m.step(2);
  NetConnection* first = m.serverNet().connections().front();
  ASSERT_FALSE(first->userId.empty());
  // The third connection claims nothing after the second claimed what the server would make for
  // the third ("guest-" and the connection id).
  EXPECT_EQ(first->userId, "guest-" + std::to_string(first->connectionId));
  m.addRaw().hello("guest-" + std::to_string(first->connectionId + 2));
  m.addRaw().hello("");
  m.step(3);
  std::set<std::string> ids;
  for (NetConnection* conn : m.serverNet().connections()) {
    EXPECT_TRUE(conn->greeted);
    EXPECT_TRUE(ids.insert(conn->userId).second) << conn->userId;
  }
  EXPECT_EQ(ids.size(), 3u);
}

// ---- connections that hold slots ----

struct SilentCase {
  const char* what;
  std::function<void(MultiPeer&)> attack;
  double waitSeconds;        // stepped after the attack
  size_t remoteAfter;        // remote connections left on the server, the honest one included
};

// A connection that never greets, or never reports a scene loaded, gives its slot back within the
// declared time; one that keeps to the times keeps its slot.
TEST(NetAttacks, SilentConnectionsAreDroppedWithinTheDeclaredTimes) {
  auto silent = [](int n) {
    return [n](MultiPeer& m) {
      for (int i = 0; i < n; ++i) m.addRaw();
    };
  };
  const SilentCase cases[] = {
      {"32 peers that never greet, after 5 s", silent(32), 5.2, 1},
      {"32 peers that never greet, before 5 s", silent(32), 4.5, 33},
      {"a greeted peer that never reports the scene, after 30 s",
       [](MultiPeer& m) { m.addRaw().hello("mute"); }, 30.5, 1},
      {"a greeted peer that never reports the scene, before 30 s",
       [](MultiPeer& m) { m.addRaw().hello("mute"); }, 29, 2},
      {"a peer that never reports a scene change, after 30 s",
       [](MultiPeer& m) {
         RawPeer& r = m.addRaw();
         r.hello("slow");
         m.step(2);
         NetWriter w;
         w.writeU8(static_cast<uint8_t>(NetMsg::Ready));
         w.writeString("arena");
         w.writePacked(1);
         r.send(w);
         m.step(2);
         EXPECT_TRUE(m.connectionOf("slow") && m.connectionOf("slow")->ready);
         WorldScope s(m.server.world());
         m.serverNet().serverChangeScene("arena2");
       },
       30.5, 1},
  };
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.what);
    MultiPeer m({.dedicated = true});
    c.attack(m);
    m.stepSeconds(c.waitSeconds);
    EXPECT_EQ(m.remoteConnections(), c.remoteAfter);
    EXPECT_TRUE(m.honestStayed());
    EXPECT_NE(m.connectionOf("id0"), nullptr);
  }
}

// Peers of one address are capped by net.peers_per_address; other addresses are not held back.
TEST(NetAttacks, PeersOfOneAddressAreCappedByTheTunable) {
  MultiPeer m({.dedicated = true, .honestClients = 0});
  EXPECT_EQ(m.serverNet().tunables().getInt(tunable::kPeersPerAddress), 64) << "the fixture sets it";
  m.serverNet().tunables().reset(tunable::kPeersPerAddress);
  EXPECT_EQ(m.serverNet().tunables().getInt(tunable::kPeersPerAddress), 8) << "the declared default";
  std::vector<RawPeer*> crowd;
  for (int i = 0; i < 12; ++i) {
    crowd.push_back(&m.addRaw("10.0.0.9"));
    crowd.back()->hello("crowd" + std::to_string(i));
  }
  m.addHonest("elsewhere", "10.0.0.7");
  m.step(10);
  int refused = 0;
  for (RawPeer* r : crowd) refused += r->closed ? 1 : 0;
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(m.remoteConnections(), 9u);
  EXPECT_TRUE(m.honestStayed()) << "another address still gets in";
  // A slot of the address that frees up can be taken again.
  for (RawPeer* r : crowd)
    if (!r->closed) {
      NetWriter bye;
      bye.writeU8(static_cast<uint8_t>(NetMsg::Bye));
      r->send(bye);
      break;
    }
  m.step(3);
  RawPeer& again = m.addRaw("10.0.0.9");
  again.hello("again");
  m.step(3);
  EXPECT_FALSE(again.closed);
  EXPECT_NE(m.connectionOf("again"), nullptr);
}

// ---- floods ----

struct FloodCase {
  const char* what;
  int perFrame;  // pings a greeted raw peer sends each frame
  int frames;
  int maxPongs;  // answered at most
  bool dropped;  // the peer is disconnected for it
};

// A ping costs the server an answer: it draws on the normal rate class like any request.
TEST(NetAttacks, PingsDrawOnTheNormalRateClass) {
  const FloodCase cases[] = {
      {"20,000 pings in a second", 334, 60, 120 + 60 + 21, true},
      {"one ping a frame for two seconds", 1, 120, 120, false},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.what);
    MultiPeer m({.dedicated = true});
    RawPeer& r = m.addRaw();
    r.hello("pinger");
    m.step(2);
    NetWriter ping;
    ping.writeU8(static_cast<uint8_t>(NetMsg::Ping));
    ping.writeFloat(1.5f);
    for (int f = 0; f < c.frames && !r.closed; ++f) {
      for (int i = 0; i < c.perFrame; ++i) r.send(ping);
      m.step(1);
    }
    m.step(2);
    auto types = r.types();
    int pongs = static_cast<int>(std::count(types.begin(), types.end(), NetMsg::Pong));
    EXPECT_LE(pongs, c.maxPongs);
    if (!c.dropped) {
      EXPECT_EQ(pongs, c.frames);
    }
    EXPECT_EQ(r.closed, c.dropped);
    EXPECT_EQ(m.serverNet().stats().droppedRate > 0, c.dropped);
    EXPECT_TRUE(m.honestStayed());
  }
}

// A command's strings are cut on the client at the call's cap, which the server reads them with:
// an honest client's long argument arrives shortened, never as a malformed call held against it.
TEST(NetAttacks, AnHonestClientsLongStringArgumentIsNotCountedAsAViolation) {
  ProbePeers p;
  p.step(10);
  ASSERT_TRUE(p.clientNet().connected());
  Probe* d = p.spawn(p.remote());
  p.step(3);
  Probe* c = p.copyOnClient(d->netId());
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->hasAuthority());
  for (int i = 0; i < 25; ++i) {
    {
      WorldScope s(p.client.world());
      c->command(&Probe::CmdSay, std::string(300, 'x'));
    }
    p.step(1);
  }
  p.step(5);
  EXPECT_EQ(p.hostNet().stats().droppedMalformed, 0u);
  EXPECT_TRUE(p.clientNet().connected()) << p.clientNet().disconnectReason();
  EXPECT_EQ(d->said.size(), 25u);
}

// A command draws on its own call's rate class: sending it on another channel gains nothing.
TEST(NetAttacks, ASenderCannotRaiseACommandsRateLimitByPickingTheChannel) {
  ProbePeers p;
  p.step(10);
  NetConnection* conn = p.remote();
  ASSERT_NE(conn, nullptr);
  Probe* d = p.spawn(conn);
  p.step(3);
  NetWriter w;
  w.writeU8(static_cast<uint8_t>(NetMsg::Command));
  w.writePacked(d->netId());
  w.writePacked(0);  // the probe is the object's first networked component
  w.writePacked(kCmdPoke);
  WorldScope s(p.host.world());
  for (int i = 0; i < 200 && p.remote(); ++i)
    p.hostNet().handleServerMessage(conn->peer, Channel::Unreliable, w.data());
  EXPECT_LE(d->pokes, 120) << "the normal class allows a burst of 120";
}

}  // namespace
}  // namespace valkor
