// A host and clients as several worlds over one in-memory network, stepped in turn.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <type_traits>

#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "probe_peers.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using test::defineProbeContent;
using test::Probe;
using test::ProbePeers;
using test::stepWorld;

// The counters and vectors are plain fields that never travel. Each copy of a door records only
// what ran on that copy, so a test can compare the host's record with a client's.
class Door : public NetComponent {
  VALKOR_NET_COMPONENT(Door, NetComponent)

 public:
  Synced<int> Count{this, 0};
  Synced<std::string> Label{this, std::string("door"), &Door::OnLabel};
  int labelHooks = 0;
  int pushes = 0, admin = 0;
  std::vector<int> rpcs;
  std::vector<std::string> targets;
  bool startedLocalPlayer = false;
  // Starts at -2 so that "never pushed" stays distinct from -1, which CmdPush stores for a call
  // with no sender.
  int lastPusher = -2;

  void OnLabel(std::string) { ++labelHooks; }
  void CmdPush(int by) {
    pushes += by;
    // A command called locally on the server has no sending connection, so the null case must be
    // handled before the id is read.
    lastPusher = commandSender() ? commandSender()->connectionId : -1;
  }
  void CmdAdmin() { ++admin; }
  void RpcAll(int v) { rpcs.push_back(v); }
  void TargetOne(std::string s) { targets.push_back(std::move(s)); }
  void onStartLocalPlayer() override { startedLocalPlayer = true; }

  // Bits 0 and 1 belong to this level, and derived levels have to build on them. The order of the
  // commands matters too: the tests that write a command by hand address CmdPush as index 0, so it
  // must stay the first one registered.
  static void describeNet(NetOps<Door>& n) {
    n.sync(VALKOR_SYNCED(Door, Count), 0);
    n.sync(VALKOR_SYNCED(Door, Label), 1);
    n.command(VALKOR_CALL(Door, CmdPush));
    // This policy refuses the call when a client makes it, even the owner. On an active server the
    // command still runs directly.
    n.command(VALKOR_CALL(Door, CmdAdmin), CallPolicy::ServerOnly());
    n.clientRpc(VALKOR_CALL(Door, RpcAll));
    n.targetRpc(VALKOR_CALL(Door, TargetOne));
  }
};

// A derived level with a value of its own, and a level in between that declares none.
class Plain : public Door {
  VALKOR_NET_COMPONENT(Plain, Door)
};
class Vault : public Plain {
  VALKOR_NET_COMPONENT(Vault, Plain)

 public:
  Synced<float> Gold{this, 0.f};
  // Door already uses bits 0 and 1, so the next free bit is 2. Reusing a lower one with a plain
  // sync would stop the program when the table is built.
  static void describeNet(NetOps<Vault>& n) { n.sync(VALKOR_SYNCED(Vault, Gold), 2); }
};

// Every world needs this before its networking starts, because scenes and templates are registered
// per world. The scene builder is empty, so the arena adds no objects of its own.
void defineContent(World& w) {
  w.registerScene("arena", [](World&) {});
  SceneObject* t = w.createTemplate("Door");
  t->addComponent<NetIdentity>();
  t->addComponent<Door>();
}

// Members are destroyed in reverse order: the clients, then the host, then the network. The
// network therefore outlives the worlds that were given transports from it; keep it declared
// first.
struct Peers {
  MemoryNetwork network{7};
  test::TestWorld host{1, "host"};
  // Held by pointer so that a world keeps its address when the vector grows, also when a test adds
  // a late client.
  std::vector<std::unique_ptr<test::TestWorld>> clients;

  // Starts the host or dedicated server first, so that it is listening on "arena" before any
  // client connects there. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
  // constructor.
  explicit Peers(int nClients, bool dedicated = false) {
    defineContent(host.world());
    auto& hn = NetworkManager::of(host.world());
    if (dedicated)
      EXPECT_TRUE(hn.startServer(network.listen("arena"), "arena"));
    else
      EXPECT_TRUE(hn.startHost(network.listen("arena"), "arena", "host-id", "Host"));
    for (int i = 0; i < nClients; ++i) {
      // The client's position in this vector is also the number in its user id, "id0", "id1" and
      // so on. remote(i) relies on that match to find the host's side of the same client.
      clients.push_back(std::make_unique<test::TestWorld>(100 + i, "client" + std::to_string(i)));
      defineContent(clients.back()->world());
      EXPECT_TRUE(NetworkManager::of(clients.back()->world())
                      .startClient(network.connect("arena"), "id" + std::to_string(i), "P" + std::to_string(i)));
    }
    // Ten frames let the clients connect and load the scene, so tests can use remote(i) and spawn
    // objects right after construction.
    step(10);
  }
  // One frame steps the host and then each client in order. Every world is stepped under its own
  // WorldScope, and that scope closes before the next one opens.
  void step(int frames) {
    for (int f = 0; f < frames; ++f) {
      { WorldScope s(host.world()); host.world().step(); }
      for (auto& c : clients) {
        WorldScope s(c->world());
        c->world().step();
      }
    }
  }
  NetworkManager& net(World& w) { return NetworkManager::of(w); }
  // Searches by user id, so the order of the host's connections does not matter. Returns null once
  // the connection is gone, which the violation tests use to end their loops.
  NetConnection* remote(int i) {
    for (NetConnection* c : net(host.world()).connections())
      if (c->userId == "id" + std::to_string(i)) return c;
    return nullptr;
  }
  // Returns the host's copy. Without an owner no client has authority over the door. It opens its
  // own WorldScope, so callers need none.
  Door* spawnDoor(NetConnection* owner = nullptr) {
    WorldScope s(host.world());
    SceneObject* o = host->instantiate(*host->findTemplate("Door"));
    auto* d = o->getComponent<Door>();
    d->Label = "front";  // set in the spawning frame: rides in the initial state
    EXPECT_TRUE(net(host.world()).spawn(o, owner));
    return d;
  }
  // Null when that client has no object under the id, either because the spawn has not arrived or
  // because the object was destroyed. Callers assert on it before they use it where that can
  // happen.
  Door* copyOn(int client, uint32_t netId) {
    SceneObject* o = net(clients[client]->world()).spawnedObject(netId);
    return o ? o->getComponent<Door>() : nullptr;
  }
};

// Follows one door through its whole life: spawned with initial state, changed on the host, then
// destroyed, with both clients checked after each stage.
TEST(NetObjects, HostAndTwoClientsSeeTheSameSynchronisedState) {
  Peers p(2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(p.net(p.clients[i]->world()).connected());
    EXPECT_EQ(p.clients[i]->world().activeScene(), "arena");
  }
  Door* d = p.spawnDoor();
  uint32_t id = d->netId();
  EXPECT_EQ(id, 1u) << "object ids start at 1";
  p.step(3);
  for (int i = 0; i < 2; ++i) {
    Door* c = p.copyOn(i, id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Label.get(), "front");
    EXPECT_EQ(c->labelHooks, 0) << "the initial state does not run hooks";
  }
  {
    WorldScope s(p.host.world());
    d->Count = 5;
    d->Label = "back";
  }
  // Label was set twice on this copy: "front" in spawnDoor, then "back" here. Setting Count adds
  // nothing, since it has no hook.
  EXPECT_EQ(d->labelHooks, 2) << "the host's own copy runs the hook when set";
  // Changed values wait for the object's send interval, so this allows more frames than the three
  // given to a spawn or a destroy.
  p.step(12);
  for (int i = 0; i < 2; ++i) {
    Door* c = p.copyOn(i, id);
    EXPECT_EQ(c->Count.get(), 5);
    EXPECT_EQ(c->Label.get(), "back");
    // "front" came with the spawn and ran no hook, so only the later update to "back" counts.
    EXPECT_EQ(c->labelHooks, 1);
  }
  {
    WorldScope s(p.host.world());
    // The object is destroyed through the world, not through the network manager, and the clients
    // must still lose their copies.
    p.host->destroy(&d->object());
  }
  p.step(3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(p.net(p.clients[i]->world()).spawnedObject(id), nullptr);
}

TEST(NetObjects, ObjectsSpawnedBeforeAClientJoinsReachItWhenReady) {
  Peers p(0);
  Door* d = p.spawnDoor();
  {
    WorldScope s(p.host.world());
    // Changed after the spawn but before the client exists, so the late client must receive the
    // current value and not the one the door was spawned with.
    d->Count = 9;
  }
  p.step(2);
  // Added to the same vector so that step() drives this world and copyOn(0) finds it.
  p.clients.push_back(std::make_unique<test::TestWorld>(200, "late"));
  defineContent(p.clients[0]->world());
  p.net(p.clients[0]->world()).startClient(p.network.connect("arena"), "late", "Late");
  p.step(10);
  Door* c = p.copyOn(0, d->netId());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Count.get(), 9);
}

TEST(NetObjects, StateGoesOutAtMostOncePerSendInterval) {
  Peers p(1);
  Door* d = p.spawnDoor();
  // The interval is in seconds. At 60 frames a second, the 180 frames below cover three intervals.
  d->sendInterval = 1.f;
  p.step(2);
  Door* c = p.copyOn(0, d->netId());
  ASSERT_NE(c, nullptr);
  std::vector<int> seen;
  for (int f = 0; f < 180; ++f) {
    {
      WorldScope s(p.host.world());
      // A new value every frame makes each update that arrives recognisable, because it differs
      // from the one before.
      d->Count = f + 1;
    }
    p.step(1);
    // Records a value only when the client's copy changes. The first entry can be the 0 the copy
    // already held, which is why one more than three is allowed.
    if (seen.empty() || seen.back() != c->Count.get()) seen.push_back(c->Count.get());
  }
  // Three seconds of changes every frame arrive as about three updates, never more than four.
  EXPECT_GE(seen.size(), 3u);
  EXPECT_LE(seen.size(), 4u);
}

TEST(NetObjects, OnlyChangedObjectsAreSentAndALastChangeWaitsForItsInterval) {
  Peers p(1);
  Door* quiet = p.spawnDoor();
  Door* d = p.spawnDoor();
  d->sendInterval = 1.f;
  p.step(2);
  // Taken after the spawns have settled, so the later counts contain only updates caused by this
  // test's own changes.
  uint64_t updates = p.net(p.host.world()).stats().updatesSent;
  p.step(30);
  EXPECT_EQ(p.net(p.host.world()).stats().updatesSent, updates) << "nothing changed, nothing sent";
  {
    WorldScope s(p.host.world());
    d->Count = 5;
  }
  p.step(1);
  {
    WorldScope s(p.host.world());
    d->Count = 6;  // within the interval: it waits, and is not forgotten
  }
  // Ninety frames are one and a half intervals, long enough for the waiting 6 to go out.
  p.step(90);
  EXPECT_EQ(p.copyOn(0, d->netId())->Count.get(), 6);
  EXPECT_EQ(p.copyOn(0, quiet->netId())->Count.get(), quiet->Count.get());
  // One update carries 5 and a second carries 6 after the interval. The untouched door adds none,
  // although it was checked in the same frames.
  EXPECT_EQ(p.net(p.host.world()).stats().updatesSent, updates + 2);
}

TEST(NetObjects, TargetedCallReachesOnlyItsConnectionAndClientCallsReachAll) {
  Peers p(2);
  Door* d = p.spawnDoor();
  p.step(2);
  {
    WorldScope s(p.host.world());
    d->target(p.remote(1), &Door::TargetOne, std::string("for you"));
    d->rpc(&Door::RpcAll, 42);
    // A call aimed at the host's own connection runs on the host's copy, which is the one that
    // records "host".
    d->target(p.net(p.host.world()).localConnection(), &Door::TargetOne, std::string("host"));
  }
  // Checked before any step, so nothing here can have come over the network.
  EXPECT_EQ(d->rpcs, std::vector<int>{42}) << "the host's copy runs the client call at once";
  EXPECT_EQ(d->targets, std::vector<std::string>{"host"});
  p.step(3);
  EXPECT_TRUE(p.copyOn(0, d->netId())->targets.empty());
  EXPECT_EQ(p.copyOn(1, d->netId())->targets, std::vector<std::string>{"for you"});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(p.copyOn(i, d->netId())->rpcs, std::vector<int>{42});
}

TEST(NetObjects, CallsOnAFreshObjectFollowItsSpawn) {
  Peers p(1);
  Door* d = p.spawnDoor();
  {
    WorldScope s(p.host.world());
    d->rpc(&Door::RpcAll, 7);  // same frame as the spawn
  }
  p.step(3);
  Door* c = p.copyOn(0, d->netId());
  ASSERT_NE(c, nullptr);
  // Had the call arrived before the spawn, the client would have had no object to run it on and
  // this list would be empty.
  EXPECT_EQ(c->rpcs, std::vector<int>{7});
}

TEST(NetObjects, CommandsOnlyFromTheOwnerAndNeverServerOnlyOnes) {
  Peers p(2);
  Door* d = p.spawnDoor(p.remote(0));
  {
    WorldScope s(p.host.world());
    // Ownership alone gives authority. Making the door the connection's player is what
    // isLocalPlayer and onStartLocalPlayer depend on.
    p.net(p.host.world()).addPlayerForConnection(*p.remote(0), &d->object());
  }
  p.step(3);
  Door* mine = p.copyOn(0, d->netId());
  Door* theirs = p.copyOn(1, d->netId());
  ASSERT_TRUE(mine && theirs);
  EXPECT_TRUE(mine->hasAuthority());
  EXPECT_TRUE(mine->isLocalPlayer());
  EXPECT_TRUE(mine->startedLocalPlayer);
  EXPECT_FALSE(theirs->hasAuthority());

  {
    WorldScope s(p.clients[0]->world());
    mine->command(&Door::CmdPush, 3);
    mine->command(&Door::CmdAdmin);  // refused before it leaves the client
  }
  {
    WorldScope s(p.clients[1]->world());
    theirs->command(&Door::CmdPush, 100);  // no authority: refused on the client
  }
  EXPECT_TRUE(p.clients[1]->logged("Trying to send command for object without authority."));
  p.step(3);
  EXPECT_EQ(d->pushes, 3);
  EXPECT_EQ(d->lastPusher, p.remote(0)->connectionId) << "the sender comes from the connection";
  EXPECT_EQ(d->admin, 0);

  // A forged command from the other client straight onto the wire.
  auto& hn = p.net(p.host.world());
  uint64_t before = hn.stats().droppedUnauthorized;
  // The message is built by hand because command() refuses on the client, so the server's own
  // ownership check would otherwise not be reached.
  NetWriter w;
  w.writeU8(static_cast<uint8_t>(NetMsg::Command));
  w.writePacked(d->netId());
  w.writePacked(0);
  w.writePacked(0);  // CmdPush
  w.writePackedSigned(1000);
  {
    WorldScope s(p.host.world());
    // The server takes the sender from the peer, not from the message. This peer belongs to client
    // 1 while the door belongs to client 0, so the push of 1000 is dropped.
    hn.handleServerMessage(p.remote(1)->peer, Channel::Reliable, w.data());
  }
  EXPECT_EQ(d->pushes, 3);
  EXPECT_EQ(hn.stats().droppedUnauthorized, before + 1);

  // The owner's own command with a trailing byte does not decode exactly: dropped.
  NetWriter bad = w;
  // Sent as the owner, the message passes the ownership check, so the extra byte is the only
  // reason left to drop it.
  bad.writeU8(0);
  uint64_t malformed = hn.stats().droppedMalformed;
  {
    WorldScope s(p.host.world());
    hn.handleServerMessage(p.remote(0)->peer, Channel::Reliable, bad.data());
  }
  EXPECT_EQ(d->pushes, 3);
  EXPECT_EQ(hn.stats().droppedMalformed, malformed + 1);
}

TEST(NetObjects, RepeatedViolationsDisconnect) {
  Peers p(1);
  auto& hn = p.net(p.host.world());
  PeerId peer = p.remote(0)->peer;
  const uint8_t junk[] = {0xEE, 1, 2, 3};
  {
    WorldScope s(p.host.world());
    // A hundred is only an upper bound. The loop ends as soon as the host drops the connection, so
    // nothing is fed to a peer that is gone.
    for (int i = 0; i < 100 && p.remote(0); ++i) hn.handleServerMessage(peer, Channel::Reliable, junk);
  }
  EXPECT_EQ(p.remote(0), nullptr);
  EXPECT_EQ(hn.stats().disconnectsForViolations, 1u);
  // The host drops the connection at once, but the client learns of it over the network and needs
  // a few frames.
  p.step(5);
  EXPECT_FALSE(p.net(p.clients[0]->world()).active());
}

TEST(NetObjects, TheViolationLimitAndTheRateClassesAreTheServersTunables) {
  Peers p(1);
  auto& hn = p.net(p.host.world());
  // assign returns an error text, and an empty one means the value was accepted.
  EXPECT_FALSE(hn.tunables().assign("net.violation_limit=0").empty()) << "below its bounds: refused";
  EXPECT_TRUE(hn.tunables().assign("net.violation_limit=3").empty());
  EXPECT_TRUE(hn.tunables().assign("net.rate.normal.burst=5").empty());
  Door* d = p.spawnDoor(p.remote(0));
  p.step(3);
  NetWriter w;
  w.writeU8(static_cast<uint8_t>(NetMsg::Command));
  w.writePacked(d->netId());
  w.writePacked(0);
  w.writePacked(0);  // CmdPush
  w.writePackedSigned(1);
  // The scope stays open and no world is stepped from here on, so no game time passes that could
  // refill the burst allowance.
  WorldScope s(p.host.world());
  PeerId peer = p.remote(0)->peer;
  int sent = 0;
  // Messages 1 to 5 run. Messages 6, 7 and 8 are refusals one to three, still within the limit.
  // Message 9 is the fourth refusal and disconnects, so remote(0) turns null with sent at 9.
  for (; sent < 50 && p.remote(0); ++sent) hn.handleServerMessage(peer, Channel::Reliable, w.data());
  EXPECT_EQ(d->pushes, 5) << "a burst of five";
  EXPECT_EQ(sent, 9) << "five accepted, then the fourth refusal passes the limit of three";
  EXPECT_EQ(hn.stats().disconnectsForViolations, 1u);
}

TEST(NetObjects, CommandsRunAtOnceWhereTheServerIsActiveAlsoWithoutALocalClient) {
  Peers p(0, /*dedicated=*/true);
  Door* d = p.spawnDoor();
  WorldScope s(p.host.world());
  // A server-only command is allowed here because the caller is the server itself. The door has no
  // owner, and none is needed for a local call.
  d->command(&Door::CmdAdmin);
  d->command(&Door::CmdPush, 2);
  EXPECT_EQ(d->admin, 1);
  EXPECT_EQ(d->pushes, 2);
  EXPECT_EQ(d->lastPusher, -1) << "a local call has no remote sender";
}

// The server's own copy is a copy too: with no local client to run it, an all-client call runs
// there at once, or server-side effects of the call (scores, destroys, respawns) would be lost.
TEST(NetObjects, AClientCallRunsAtOnceOnAServerWithOnlyRemoteClients) {
  Peers p(2, /*dedicated=*/true);
  Door* d = p.spawnDoor();
  p.step(2);
  {
    WorldScope s(p.host.world());
    d->rpc(&Door::RpcAll, 5);
  }
  EXPECT_EQ(d->rpcs, std::vector<int>{5});
  p.step(3);
  EXPECT_EQ(d->rpcs, std::vector<int>{5}) << "once, not again from the wire";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(p.copyOn(i, d->netId())->rpcs, std::vector<int>{5});
}

TEST(NetObjects, ClientCallOnAPureClientIsRefusedWithTheStandardError) {
  Peers p(1);
  Door* d = p.spawnDoor();
  p.step(3);
  Door* c = p.copyOn(0, d->netId());
  WorldScope s(p.clients[0]->world());
  // An all-client call may start only on the server. On a client it logs the error and does not
  // run locally either.
  c->rpc(&Door::RpcAll, 1);
  EXPECT_TRUE(p.clients[0]->logged("RPC Function RpcAll called on client."));
  EXPECT_TRUE(c->rpcs.empty());
}

TEST(NetObjects, DeltaWritesOneMaskPerLevelThatDeclaresValues) {
  test::TestWorld tw;
  SceneObject* o = tw->createObject("v");
  auto* v = o->addComponent<Vault>();
  // The argument is a bit number, not a mask: bit 2 gives the mask 0x04 expected below. The
  // component is never spawned, so the bytes come straight from the writers.
  v->setDirtyBit(2);
  NetWriter w;
  v->writeDelta(w);
  // Door's level: mask 04 and none of its values; Plain declares none; Vault's level: mask, Gold.
  std::vector<uint8_t> expect{0x04, 0x04, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(w.data(), expect);
  // The full form carries no masks, because every value is written, base level first.
  NetWriter full;
  v->writeFull(full);
  // Count packed 0, Label "door", Gold 0.0f.
  std::vector<uint8_t> expectFull{0x00, 0x04, 'd', 'o', 'o', 'r', 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(full.data(), expectFull);
}

// ---- networked tables ----

// A level with a value of its own and one on the bit of a base level's value.
class Chest : public Door {
  VALKOR_NET_COMPONENT(Chest, Door)

 public:
  Synced<int> Lock{this, 0};
  Synced<float> Gold{this, 0.f};
  static void describeNet(NetOps<Chest>& n) {
    // Lock takes Label's bit 1 instead of one of its own, so a change to either marks the same
    // bit. Only syncShared permits this; a plain sync on a base level's bit stops the program.
    n.syncShared(VALKOR_SYNCED(Chest, Lock), VALKOR_SYNCED(Door, Label));
    n.sync(VALKOR_SYNCED(Chest, Gold), 2);
  }
};
// A Ready answers one load: one sent for an earlier load of a scene the server has just loaded
// again must not mark the client ready, or the spawns it is then sent are thrown away with the
// old scene and never sent again.
TEST(NetObjects, AReadyForAnEarlierLoadOfARestartedSceneDoesNotLoseSpawns) {
  ProbePeers p({0.05, 0, 0});
  // Stops in the very frame the client has loaded the arena, before the host can have heard of it.
  // The cap keeps a failed connection from looping forever.
  for (int f = 0; f < 300 && p.client->activeScene() != "arena"; ++f) p.step(1);
  ASSERT_EQ(p.client->activeScene(), "arena");
  NetConnection* conn = p.remote();
  ASSERT_NE(conn, nullptr);
  ASSERT_FALSE(conn->ready) << "the client's Ready is still on its way";

  // The host restarts the arena before that Ready arrives, while the client sits in a long frame.
  {
    WorldScope s(p.host.world());
    p.hostNet().serverChangeScene("arena");
  }
  int hostFrames = 0;
  // Only the host is stepped, so the earlier Ready can arrive while the client has not yet seen
  // the restart. If the host rightly ignores it, the loop runs its full 30 frames.
  for (; hostFrames < 30 && !conn->ready; ++hostFrames) stepWorld(p.host);
  uint32_t id = p.spawn()->netId();
  stepWorld(p.host);
  ++hostFrames;
  auto& clock = static_cast<ManualClock&>(p.client->clock());
  // Gives the client one long frame worth all the time the host has run: after 31 host frames that
  // is 31/60, about half a second. The normal step is restored right after it.
  clock.setStep(hostFrames / 60.0);
  stepWorld(p.client);
  clock.setStep(1.0 / 60.0);

  p.step(60);
  EXPECT_NE(p.copyOnClient(id), nullptr) << "the client never received an object of the restarted scene";
}

// The network start hooks come after onCreate, also for an object spawned inside a batch (a
// scene builder runs inside one).
TEST(NetObjects, NetworkStartHooksRunAfterOnCreateWhenSpawnedInsideABatch) {
  ProbePeers p;
  p.step(3);
  WorldScope s(p.host.world());
  Probe* probe;
  {
    auto batch = p.host->batch();
    SceneObject* o = p.host->instantiate(*p.host->findTemplate("Probe"));
    probe = o->getComponent<Probe>();
    // Spawned while the batch is still open. The journal is read only after the block has closed
    // it, when both hooks have had their turn.
    EXPECT_TRUE(p.hostNet().spawn(o));
  }
  EXPECT_EQ(probe->journal, (std::vector<std::string>{"create", "startServer"}));
}

// Ids start again at 1 in every session: an object that outlived an earlier session never shares
// an entry with a new object that got its old id.
TEST(NetObjects, AnObjectLeftFromAnEarlierSessionDoesNotUntrackANewOneWithTheSameId) {
  MemoryNetwork network(7);
  test::TestWorld host{1, "host"};
  defineProbeContent(host.world());
  auto& net = NetworkManager::of(host.world());
  ASSERT_TRUE(net.startHost(network.listen("arena"), "arena", "h", "H"));
  host.stepFrames(2);
  SceneObject* old = host->instantiate(*host->findTemplate("Probe"));
  // Keeps the object alive when the second session loads the arena again; otherwise there would be
  // no leftover to destroy.
  host->dontDestroyOnLoad(old);
  ASSERT_TRUE(net.spawn(old));
  host.stepFrames(2);

  net.stop();
  ASSERT_TRUE(net.startHost(network.listen("arena"), "arena", "h", "H"));
  host.stepFrames(2);
  SceneObject* fresh = host->instantiate(*host->findTemplate("Probe"));
  ASSERT_TRUE(net.spawn(fresh));
  uint32_t id = fresh->getComponent<NetIdentity>()->netId;
  host.stepFrames(2);
  // The old object still carries an id from the first session, the same one the new object
  // received. Removing by id alone would drop the new object's entry.
  host->destroy(old);
  host.stepFrames(2);
  EXPECT_EQ(net.spawnedObject(id), fresh);
}

// A networked component's wire index is fixed at spawn: destroying one of an object's networked
// components does not move the others' updates onto the wrong copy.
TEST(NetObjects, DestroyingOneNetworkedComponentDoesNotRedirectAnothersUpdates) {
  ProbePeers p;
  // The second Probe is added to the template in both worlds before anything is spawned, so host
  // and client number the components alike.
  for (test::TestWorld* tw : {&p.host, &p.client}) tw->world().findTemplate("Probe")->addComponent<Probe>();
  p.step(10);
  Probe* first = p.spawn();
  auto probes = first->object().getComponents<Probe>();
  ASSERT_EQ(probes.size(), 2u);
  p.step(3);
  SceneObject* copy = p.clientNet().spawnedObject(first->netId());
  ASSERT_NE(copy, nullptr);
  {
    WorldScope s(p.host.world());
    p.host->destroy(probes[0]);
    probes[1]->Count = 7;
  }
  p.step(12);
  auto copies = copy->getComponents<Probe>();
  // Destroying a single component on the host is not repeated on the client, so its copy keeps
  // both and their order still matches the indexes given at spawn.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->Count.get(), 0) << "the destroyed component's copy took the other's value";
  EXPECT_EQ(copies[1]->Count.get(), 7);
}

TEST(NetTables, EachRegisteredValueOfAnInstantiatedTemplateWritesItsOwnCopy) {
  test::TestWorld tw;
  MemoryNetwork network(3);
  tw->registerScene("arena", [](World&) {});
  ASSERT_TRUE(NetworkManager::of(tw.world()).startServer(network.listen("arena"), "arena"));
  tw.stepFrames(1);
  SceneObject* proto = tw->createTemplate("Chest");
  proto->addComponent<NetIdentity>();
  proto->addComponent<Chest>();
  WorldScope s(tw.world());
  auto* c = tw->instantiate(*proto)->getComponent<Chest>();
  // The template's own component. Nothing written to the instance may show up here, which the
  // checks at the end confirm.
  const Chest* original = proto->getComponent<Chest>();

  // Every value the table registers, written on the copy: its own bit, its own storage.
  const std::map<std::string, std::function<void()>> writes{
      {"Count", [&] { c->Count = 4; }},
      {"Label", [&] { c->Label = "lid"; }},
      {"Lock", [&] { c->Lock = 9; }},
      {"Gold", [&] { c->Gold = 2.5f; }},
  };
  // Counting closes the gap in the other direction: the lookup catches a registered value without
  // a case, and the final count catches a case whose value is not registered.
  size_t fields = 0;
  for (auto& level : c->netTable()->levels)
    for (auto& f : level.fields) {
      ++fields;
      SCOPED_TRACE(f.name);
      ASSERT_TRUE(writes.count(f.name)) << "a registered value without a case here";
      SyncedBase& value = f.access(*c);
      EXPECT_TRUE(value.bound());
      EXPECT_EQ(value.bit(), f.bit);
      // Cleared before each write, so the mask shows that write alone. Lock and Label both leave 1
      // << 1 = 2, because they share a bit.
      c->clearDirtyBits();
      writes.at(f.name)();
      EXPECT_EQ(c->dirtyBits(), 1u << f.bit);
    }
  EXPECT_EQ(fields, writes.size());
  EXPECT_EQ(c->labelHooks, 1) << "the copy's hook ran on the copy";
  EXPECT_EQ(original->Count.get(), 0);
  EXPECT_EQ(original->Label.get(), "door");
  EXPECT_EQ(original->Gold.get(), 0.f);
  EXPECT_EQ(original->labelHooks, 0);
  EXPECT_EQ(original->dirtyBits(), 0u);
  EXPECT_EQ(c->netTable()->field("Lock")->bit, 1u) << "declared on the bit of Label";
}

// A copy of a value is not bound to any component: `auto v = c->X;` does not compile, and a
// direct copy stops when set instead of writing through the original's offset into whatever
// memory lies there.
TEST(NetTablesDeathTest, SettingAnUnboundValueStopsNamingTheClassAndTheBit) {
  test::TestWorld tw;
  auto* chest = tw->createObject("c")->addComponent<Chest>();
  static_assert(!std::is_convertible_v<const Synced<float>&, Synced<float>>,
                "auto v = c->X; does not compile");
  // EXPECT_DEATH runs its block in a child process, so the stop does not end the test run. The
  // expected text is a regular expression, which is why the brackets are escaped.
  EXPECT_DEATH(
      {
        Synced<float> gold(chest->Gold);
        gold = 5.f;
      },
      "Chest::Gold \\(bit 2\\)");
  // The message names the class that declares the value, here Door, although the object is a
  // Chest.
  EXPECT_DEATH(
      {
        auto label(chest->Label);
        label.set("x");
      },
      "Door::Label \\(bit 1\\)");
  EXPECT_EQ(chest->Gold.get(), 0.f);
  EXPECT_EQ(chest->dirtyBits(), 0u);
}

class Unregistered : public NetComponent {
  VALKOR_NET_COMPONENT(Unregistered, NetComponent)

 public:
  Synced<int> Listed{this, 0};
  Synced<int> Forgotten{this, 0};
  static void describeNet(NetOps<Unregistered>& n) { n.sync(VALKOR_SYNCED(Unregistered, Listed), 0); }
};

TEST(NetTablesDeathTest, SettingAValueTheTableNeverRegistersStopsNamingTheClass) {
  test::TestWorld tw;
  auto* u = tw->createObject("u")->addComponent<Unregistered>();
  // The registered value next to it can be set without trouble, so the stop below is about the one
  // value and not the whole component.
  u->Listed = 1;
  EXPECT_FALSE(u->Forgotten.bound());
  EXPECT_DEATH(u->Forgotten = 2, "value of Unregistered that its describeNet never registers");
}

// Tables that break a rule stop the program when they are built (at the first instance).
class Falling : public NetComponent {
  VALKOR_NET_COMPONENT(Falling, NetComponent)

 public:
  Synced<int> A{this, 0}, B{this, 0};
  static void describeNet(NetOps<Falling>& n) {
    // Both bits are valid on their own; only their falling order breaks the rule.
    n.sync(VALKOR_SYNCED(Falling, A), 3);
    n.sync(VALKOR_SYNCED(Falling, B), 2);
  }
};
class TooHigh : public NetComponent {
  VALKOR_NET_COMPONENT(TooHigh, NetComponent)

 public:
  Synced<int> A{this, 0};
  // The dirty mask has 32 bits, numbered 0 to 31, so 32 is the first number that does not fit.
  static void describeNet(NetOps<TooHigh>& n) { n.sync(VALKOR_SYNCED(TooHigh, A), 32); }
};
class Overlapping : public Door {
  VALKOR_NET_COMPONENT(Overlapping, Door)

 public:
  Synced<int> A{this, 0};
  // The same bit that Chest shares with Label, but claimed with a plain sync, which does not
  // declare the sharing.
  static void describeNet(NetOps<Overlapping>& n) { n.sync(VALKOR_SYNCED(Overlapping, A), 1); }
};
class SharesNothing : public Door {
  VALKOR_NET_COMPONENT(SharesNothing, Door)

 public:
  Synced<int> A{this, 0};
  static void describeNet(NetOps<SharesNothing>& n) {
    // The value named as the one to share with is declared at this same level, while syncShared
    // needs one from a base level.
    n.syncShared(VALKOR_SYNCED(SharesNothing, A), VALKOR_SYNCED(SharesNothing, A));
  }
};
class Twice : public NetComponent {
  VALKOR_NET_COMPONENT(Twice, NetComponent)

 public:
  Synced<int> A{this, 0};
  static void describeNet(NetOps<Twice>& n) {
    n.sync(VALKOR_SYNCED(Twice, A), 0);
    n.sync(VALKOR_SYNCED(Twice, A), 1);
  }
};

TEST(NetTablesDeathTest, TablesThatBreakARuleStopWhenBuilt) {
  struct Case {
    const char* what;
    std::function<void()> build;
    const char* message;
  };
  // Each build only constructs a bare instance, since that is the moment the table is made and
  // checked. It runs in the death test's child process, so one broken table does not affect the
  // next case.
  const Case cases[] = {
      {"bits fall", [] { Falling f; }, "Falling: B on bit 2 after A on bit 3: bits rise"},
      {"bit 32", [] { TooHigh t; }, "TooHigh: A on bit 32: bits stay below 32"},
      {"a base level's bit, undeclared", [] { Overlapping o; }, "Overlapping: A on bit 1, which a base level uses"},
      {"shares a value no base level has", [] { SharesNothing s; }, "A shares the bit of A, which no base level"},
      {"registered twice", [] { Twice t; }, "Twice: A is registered twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.build(), c.message);
  }
}

}  // namespace
}  // namespace valkor
