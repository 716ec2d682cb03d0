// Attacks on a running server, as tables over the multi-peer fixture: each row is what a hostile
// peer does and what must hold afterwards for it and for the honest players.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "multi_peer.h"

namespace valkor {
namespace {

using test::MultiPeer;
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

}  // namespace
}  // namespace valkor
