// Edge cases of the network manager: stale readiness, string caps, rate classes, hook order,
// sessions one after the other, components destroyed on a spawned object.

#include <gtest/gtest.h>

#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "support/test_world.h"

namespace valkor {
namespace {

class Probe : public NetComponent {
  VALKOR_NET_COMPONENT(Probe, NetComponent)

 public:
  Synced<int> Count{this, 0};
  std::vector<std::string> said;
  int pokes = 0;
  std::vector<std::string> journal;

  void onCreate() override { journal.push_back("create"); }
  void onStartServer() override { journal.push_back("startServer"); }
  void CmdSay(std::string s) { said.push_back(std::move(s)); }
  void CmdPoke() { ++pokes; }
  static void describeNet(NetOps<Probe>& n) {
    n.sync(VALKOR_SYNCED(Probe, Count), 0);
    n.command(VALKOR_CALL(Probe, CmdSay));
    n.command(VALKOR_CALL(Probe, CmdPoke));
  }
};
constexpr uint32_t kCmdPoke = 1;  // its index in the call table

void defineContent(World& w) {
  w.registerScene("arena", [](World&) {});
  SceneObject* t = w.createTemplate("Probe");
  t->addComponent<NetIdentity>();
  t->addComponent<Probe>();
}

void stepWorld(test::TestWorld& tw) {
  WorldScope s(tw.world());
  tw.world().step();
}

struct Peers {
  MemoryNetwork network;
  test::TestWorld host{1, "host"};
  test::TestWorld client{2, "client"};

  explicit Peers(LinkConditions link = {}) : network(7, link) {
    defineContent(host.world());
    defineContent(client.world());
    EXPECT_TRUE(hostNet().startHost(network.listen("arena"), "arena", "host-id", "Host"));
    EXPECT_TRUE(clientNet().startClient(network.connect("arena"), "client-id", "Client"));
  }
  NetworkManager& hostNet() { return NetworkManager::of(host.world()); }
  NetworkManager& clientNet() { return NetworkManager::of(client.world()); }
  void step(int frames) {
    for (int f = 0; f < frames; ++f) {
      stepWorld(host);
      stepWorld(client);
    }
  }
  NetConnection* remote() {
    for (NetConnection* c : hostNet().connections())
      if (!c->isLocal) return c;
    return nullptr;
  }
  Probe* spawn(NetConnection* owner = nullptr) {
    WorldScope s(host.world());
    SceneObject* o = host->instantiate(*host->findTemplate("Probe"));
    EXPECT_TRUE(hostNet().spawn(o, owner));
    return o->getComponent<Probe>();
  }
  Probe* copyOnClient(uint32_t netId) {
    SceneObject* o = clientNet().spawnedObject(netId);
    return o ? o->getComponent<Probe>() : nullptr;
  }
};

// A Ready answers one load: one sent for an earlier load of a scene the server has just loaded
// again must not mark the client ready, or the spawns it is then sent are thrown away with the
// old scene and never sent again.
TEST(NetEdges, AReadyForAnEarlierLoadOfARestartedSceneDoesNotLoseSpawns) {
  Peers p({0.05, 0, 0});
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
  for (; hostFrames < 30 && !conn->ready; ++hostFrames) stepWorld(p.host);
  uint32_t id = p.spawn()->netId();
  stepWorld(p.host);
  ++hostFrames;
  auto& clock = static_cast<ManualClock&>(p.client->clock());
  clock.setStep(hostFrames / 60.0);
  stepWorld(p.client);
  clock.setStep(1.0 / 60.0);

  p.step(60);
  EXPECT_NE(p.copyOnClient(id), nullptr) << "the client never received an object of the restarted scene";
}

// A command's strings are cut on the client at the call's cap, which the server reads them with:
// an honest client's long argument arrives shortened, never as a malformed call held against it.
TEST(NetEdges, AnHonestClientsLongStringArgumentIsNotCountedAsAViolation) {
  Peers p;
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
TEST(NetEdges, ASenderCannotRaiseACommandsRateLimitByPickingTheChannel) {
  Peers p;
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

// The network start hooks come after onCreate, also for an object spawned inside a batch (a
// scene builder runs inside one).
TEST(NetEdges, NetworkStartHooksRunAfterOnCreateWhenSpawnedInsideABatch) {
  Peers p;
  p.step(3);
  WorldScope s(p.host.world());
  Probe* probe;
  {
    auto batch = p.host->batch();
    SceneObject* o = p.host->instantiate(*p.host->findTemplate("Probe"));
    probe = o->getComponent<Probe>();
    EXPECT_TRUE(p.hostNet().spawn(o));
  }
  EXPECT_EQ(probe->journal, (std::vector<std::string>{"create", "startServer"}));
}

// Ids start again at 1 in every session: an object that outlived an earlier session never shares
// an entry with a new object that got its old id.
TEST(NetEdges, AnObjectLeftFromAnEarlierSessionDoesNotUntrackANewOneWithTheSameId) {
  MemoryNetwork network(7);
  test::TestWorld host{1, "host"};
  defineContent(host.world());
  auto& net = NetworkManager::of(host.world());
  ASSERT_TRUE(net.startHost(network.listen("arena"), "arena", "h", "H"));
  host.stepFrames(2);
  SceneObject* old = host->instantiate(*host->findTemplate("Probe"));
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
  host->destroy(old);
  host.stepFrames(2);
  EXPECT_EQ(net.spawnedObject(id), fresh);
}

// A networked component's wire index is fixed at spawn: destroying one of an object's networked
// components does not move the others' updates onto the wrong copy.
TEST(NetEdges, DestroyingOneNetworkedComponentDoesNotRedirectAnothersUpdates) {
  Peers p;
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
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->Count.get(), 0) << "the destroyed component's copy took the other's value";
  EXPECT_EQ(copies[1]->Count.get(), 7);
}

}  // namespace
}  // namespace valkor
