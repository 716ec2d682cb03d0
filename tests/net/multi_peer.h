#pragma once
// The multi-peer fixture of the network attack tests: a server world (a host, or a dedicated
// server with no local client), honest client worlds, and raw peers that speak bytes straight
// onto the in-memory network as an attacker would, all stepped in turn on one clock.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "support/test_world.h"

namespace valkor::test {

inline void defineAttackContent(World& w) {
  w.registerScene("arena", [](World&) {});
  w.registerScene("arena2", [](World&) {});
}

// A peer without a world: what arrives is kept, what it sends is whatever the test writes.
class RawPeer {
 public:
  RawPeer(MemoryNetwork& network, const std::string& from) : transport_(network.connect("arena", from)) {}

  void pump(double now) {
    if (!transport_) return;
    transport_->setTime(now);
    while (auto ev = transport_->poll()) {
      if (ev->type == TransportEvent::Type::Connected) connected = true;
      if (ev->type == TransportEvent::Type::Disconnected) closed = true;
      if (ev->type == TransportEvent::Type::Data && !ev->data.empty()) received.push_back(std::move(ev->data));
    }
  }
  void send(const NetWriter& w, Channel ch = Channel::Reliable) {
    if (transport_) transport_->send(kServerPeerId, ch, w.data());
    if (transport_) transport_->flush();
  }
  void hello(const std::string& userId, const std::string& userName = "Raw", uint32_t version = kProtocolVersion) {
    NetWriter w;
    w.writeU8(static_cast<uint8_t>(NetMsg::Hello));
    w.writePacked(version);
    w.writeString(userId);
    w.writeString(userName);
    send(w);
  }
  // The types of the messages received, in order.
  std::vector<NetMsg> types() const {
    std::vector<NetMsg> out;
    for (auto& m : received) out.push_back(static_cast<NetMsg>(m[0]));
    return out;
  }
  bool got(NetMsg type) const {
    for (auto& m : received)
      if (static_cast<NetMsg>(m[0]) == type) return true;
    return false;
  }

  bool connected = false;
  bool closed = false;
  std::vector<std::vector<uint8_t>> received;

 private:
  std::unique_ptr<Transport> transport_;
};

class MultiPeer {
 public:
  struct Options {
    bool dedicated = false;
    int honestClients = 1;
    // The cap the fixture's tests rely on; every peer of the in-memory network comes from one
    // address unless a raw peer says otherwise.
    int peersPerAddress = 64;
  };

  explicit MultiPeer(Options o) {
    defineAttackContent(server.world());
    NetworkManager& sn = serverNet();
    EXPECT_TRUE(sn.tunables().assign("net.peers_per_address=" + std::to_string(o.peersPerAddress)).empty());
    if (o.dedicated)
      EXPECT_TRUE(sn.startServer(network.listen("arena"), "arena"));
    else
      EXPECT_TRUE(sn.startHost(network.listen("arena"), "arena", "host-id", "Host"));
    for (int i = 0; i < o.honestClients; ++i) addHonest("id" + std::to_string(i));
    step(10);
  }

  TestWorld& addHonest(const std::string& userId, const std::string& from = "127.0.0.1") {
    clients.push_back(std::make_unique<TestWorld>(100 + clients.size(), "client" + std::to_string(clients.size())));
    defineAttackContent(clients.back()->world());
    EXPECT_TRUE(NetworkManager::of(clients.back()->world())
                    .startClient(network.connect("arena", from), userId, "P" + userId));
    return *clients.back();
  }
  RawPeer& addRaw(const std::string& from = "127.0.0.1") {
    raws.push_back(std::make_unique<RawPeer>(network, from));
    raws.back()->pump(now());
    return *raws.back();
  }

  void step(int frames) {
    for (int f = 0; f < frames; ++f) {
      {
        WorldScope s(server.world());
        server.world().step();
      }
      for (auto& c : clients) {
        WorldScope s(c->world());
        c->world().step();
      }
      for (auto& r : raws) r->pump(now());
    }
  }
  void stepSeconds(double seconds) { step(static_cast<int>(seconds * 60 + 0.5)); }
  double now() { return server.world().time().realtimeSinceStartup; }

  NetworkManager& serverNet() { return NetworkManager::of(server.world()); }
  NetworkManager& clientNet(size_t i) { return NetworkManager::of(clients[i]->world()); }
  // The server's connection of a user id, or null.
  NetConnection* connectionOf(const std::string& userId) {
    for (NetConnection* c : serverNet().connections())
      if (c->userId == userId) return c;
    return nullptr;
  }
  size_t remoteConnections() {
    size_t n = 0;
    for (NetConnection* c : serverNet().connections()) n += c->isLocal ? 0 : 1;
    return n;
  }
  // Every honest client is still connected.
  bool honestStayed() {
    for (size_t i = 0; i < clients.size(); ++i)
      if (!clientNet(i).connected()) return false;
    return true;
  }
  MemoryNetwork network{7};
  TestWorld server{1, "server"};
  std::vector<std::unique_ptr<TestWorld>> clients;
  std::vector<std::unique_ptr<RawPeer>> raws;
};

}  // namespace valkor::test
