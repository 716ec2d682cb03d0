// How updates travel: split deltas, the unreliable channel for transforms, packing per connection,
// relevance, and the reliable resend of a transform that stopped changing.

#include <gtest/gtest.h>

#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Mixes one ordinary value with two transform values, so that a single change can touch both
// channels.
class Walker : public NetComponent {
  VALKOR_NET_COMPONENT(Walker, NetComponent)

 public:
  Synced<int> Hp{this, 100};
  Synced<vec3> Pos{this, vec3::zero()};
  Synced<float> Yaw{this, 0.f};
  // Marks Pos and Yaw as fit for the unreliable channel. Hp is left out, so it travels reliably
  // even when it changes in the same frame.
  uint32_t unreliableBits() const override { return (1u << Pos.bit()) | (1u << Yaw.bit()); }
  static void describeNet(NetOps<Walker>& n) {
    n.sync(VALKOR_SYNCED(Walker, Hp), 0);
    n.sync(VALKOR_SYNCED(Walker, Pos), 1);
    n.sync(VALKOR_SYNCED(Walker, Yaw), 2);
  }
};

// Applied to both worlds, as host and client each need the scene and the template before they
// start.
void defineContent(World& w) {
  w.registerScene("field", [](World&) {});
  SceneObject* t = w.createTemplate("Walker");
  t->addComponent<NetIdentity>();
  // Without a send interval a change goes out in the next step, which lets the tests count frames.
  t->addComponent<Walker>()->sendInterval = 0;
}

struct Field {
  // Declared before the worlds and therefore destroyed after them.
  MemoryNetwork network{3};
  test::TestWorld host{1, "host"};
  test::TestWorld client{2, "client"};
  Field() {
    defineContent(host.world());
    defineContent(client.world());
    EXPECT_TRUE(NetworkManager::of(host.world()).startHost(network.listen("field"), "field", "h", "H"));
    EXPECT_TRUE(NetworkManager::of(client.world()).startClient(network.connect("field"), "c", "C"));
    // Gives the client time to finish joining before a test spawns anything.
    step(10);
  }
  void step(int frames) {
    // The host steps first, so with no latency its messages can reach the client within the same
    // frame.
    for (int f = 0; f < frames; ++f) {
      { WorldScope s(host.world()); host.world().step(); }
      WorldScope s(client.world());
      client.world().step();
    }
  }
  NetworkManager& hostNet() { return NetworkManager::of(host.world()); }
  Walker* spawn() {
    WorldScope s(host.world());
    SceneObject* o = host->instantiate(*host->findTemplate("Walker"));
    EXPECT_TRUE(hostNet().spawn(o));
    return o->getComponent<Walker>();
  }
  // Looks up the client's object by the host's id; null as long as the client has none.
  Walker* copy(const Walker* w) {
    SceneObject* o = NetworkManager::of(client.world()).spawnedObject(w->netId());
    return o ? o->getComponent<Walker>() : nullptr;
  }
};

TEST(UpdatePacking, ALostTransformNeverLosesTheOtherValuesAndTheLastTransformArrivesReliably) {
  Field f;
  Walker* w = f.spawn();
  f.step(3);
  ASSERT_NE(f.copy(w), nullptr);
  f.network.setConditions({0, 0, 1.0});  // every unreliable packet is lost
  // Both values change before the same step, so they start out in one delta that has to be split.
  w->Hp = 70;
  w->Pos = vec3{5, 0, 5};
  f.step(3);
  EXPECT_EQ(f.copy(w)->Hp.get(), 70) << "the reliable half of the split delta arrived";
  EXPECT_EQ(f.copy(w)->Pos.get(), vec3::zero()) << "the unreliable half was lost";
  EXPECT_GE(f.hostNet().stats().transformUpdatesSent, 1u);
  f.step(65);  // the transform has not changed for a second: sent once more, reliably
  // The unreliable channel still loses everything at this point, so the position can only have
  // come over the reliable one.
  EXPECT_EQ(f.copy(w)->Pos.get(), (vec3{5, 0, 5}));
  f.network.setConditions({});
  w->Yaw = 90;
  f.step(2);
  EXPECT_EQ(f.copy(w)->Yaw.get(), 90.f);
  EXPECT_EQ(f.copy(w)->Hp.get(), 70);
}

TEST(UpdatePacking, OneFramesUpdatesToAConnectionTravelInAsFewPacketsAsFit) {
  Field f;
  std::vector<Walker*> walkers;
  for (int i = 0; i < 40; ++i) walkers.push_back(f.spawn());
  f.step(3);
  // The counters are running totals, so only the difference between two readings tells what one
  // frame sent.
  TransportStats s0 = f.hostNet().transportStats();
  for (int i = 0; i < 40; ++i) {
    walkers[size_t(i)]->Hp = i;
    walkers[size_t(i)]->Pos = vec3{float(i), 0, 0};
  }
  f.step(1);
  TransportStats s1 = f.hostNet().transportStats();
  // 80 changed values on 40 objects fit in two packets: the Hp values share the reliable one and
  // the positions the unreliable one.
  EXPECT_EQ(s1.messagesSent - s0.messagesSent, 2u) << "one reliable and one unreliable packet";
  f.step(2);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(f.copy(walkers[size_t(i)])->Hp.get(), i);
    EXPECT_EQ(f.copy(walkers[size_t(i)])->Pos.get(), (vec3{float(i), 0, 0}));
  }
  // More than one packet's worth: split below the packet size, all still arrive.
  for (int i = 0; i < 80; ++i) walkers.push_back(f.spawn());
  f.step(3);
  TransportStats s2 = f.hostNet().transportStats();
  // The new height of 3 makes this a change for all 120 walkers, also for the first 40, whose x
  // stays the same. Hp is left alone, so more than one packet must come from size and not from a
  // second channel.
  for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->Pos = vec3{float(i), 3, 0};
  f.step(1);
  EXPECT_GT(f.hostNet().transportStats().messagesSent - s2.messagesSent, 1u);
  f.step(3);
  for (size_t i = 0; i < walkers.size(); ++i) EXPECT_EQ(f.copy(walkers[i])->Pos.get(), (vec3{float(i), 3, 0}));
}

TEST(UpdatePacking, AFarObjectsTransformWaitsAndArrivesCurrentWhenItIsRelevantAgain) {
  Field f;
  Walker* near = f.spawn();
  Walker* far = f.spawn();
  f.step(3);
  bool farRelevant = false;
  // The filter refers to locals of this test by reference, so it is cleared at the end while they
  // still exist.
  f.hostNet().transformRelevant = [&](const NetConnection&, const SceneObject& o) {
    return &o != &far->object() || farRelevant;
  };
  far->Pos = vec3{100, 0, 0};
  far->Hp = 50;
  near->Pos = vec3{1, 0, 0};
  f.step(3);
  EXPECT_EQ(f.copy(far)->Pos.get(), vec3::zero()) << "not relevant: its transform waits";
  EXPECT_EQ(f.copy(far)->Hp.get(), 50) << "every other value still arrives";
  EXPECT_EQ(f.copy(near)->Pos.get(), (vec3{1, 0, 0}));
  EXPECT_GE(f.hostNet().stats().transformUpdatesFiltered, 1u);
  // A second change while the object is filtered: what arrives later must be 120, the current
  // value, without 100 being delivered first.
  far->Pos = vec3{120, 0, 0};
  f.step(70);  // also past the reliable resend: it does not go to a connection it is not relevant to
  EXPECT_EQ(f.copy(far)->Pos.get(), vec3::zero());
  farRelevant = true;  // relevant again, without any new change
  f.step(2);
  EXPECT_EQ(f.copy(far)->Pos.get(), (vec3{120, 0, 0}));
  f.hostNet().transformRelevant = nullptr;
}

TEST(UpdatePacking, ABatchCutShortOrNestedIsIgnoredWithoutHarm) {
  Field f;
  Walker* w = f.spawn();
  f.step(3);
  NetworkManager& cn = NetworkManager::of(f.client.world());
  // The messages are handed in directly instead of through a step, so the client's world has to be
  // made current here.
  WorldScope s(f.client.world());
  // The outer batch holds one entry of 2 bytes, which is itself a batch.
  std::vector<uint8_t> nested{static_cast<uint8_t>(NetMsg::Batch), 2, static_cast<uint8_t>(NetMsg::Batch), 0};
  cn.handleClientMessage(nested);
  // The entry announces 40 bytes but only 2 follow.
  std::vector<uint8_t> cut{static_cast<uint8_t>(NetMsg::Batch), 40, 1, 2};
  cn.handleClientMessage(cut);
  std::vector<uint8_t> empty{static_cast<uint8_t>(NetMsg::Batch)};
  cn.handleClientMessage(empty);
  EXPECT_TRUE(cn.connected());
  // An ordinary update afterwards shows that the bad batches left the client able to receive.
  w->Hp = 3;
  f.step(2);
  EXPECT_EQ(f.copy(w)->Hp.get(), 3);
}

}  // namespace
}  // namespace valkor
