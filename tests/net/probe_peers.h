#pragma once
// A host and one client world over the in-memory network, sharing a small networked component
// (a synced count, two commands and a journal of its hooks): the fixture of the network tests
// that need nothing more than one object going from the host to one client.

#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "support/test_world.h"

namespace valkor::test {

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
inline constexpr uint32_t kCmdPoke = 1;  // its index in the call table

inline void defineProbeContent(World& w) {
  w.registerScene("arena", [](World&) {});
  SceneObject* t = w.createTemplate("Probe");
  t->addComponent<NetIdentity>();
  t->addComponent<Probe>();
}

inline void stepWorld(TestWorld& tw) {
  WorldScope s(tw.world());
  tw.world().step();
}

struct ProbePeers {
  MemoryNetwork network;
  TestWorld host{1, "host"};
  TestWorld client{2, "client"};

  explicit ProbePeers(LinkConditions link = {}) : network(7, link) {
    defineProbeContent(host.world());
    defineProbeContent(client.world());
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

}  // namespace valkor::test
