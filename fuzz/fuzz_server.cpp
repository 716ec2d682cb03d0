// The server's handling of arbitrary incoming messages: a hosted match with a connected client,
// fed messages cut from the input as if that client (or a stranger) had sent them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "game/session/session.h"
#include "game/character/character_system.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"

namespace valkor {
namespace {


struct Rig {
  MemoryNetwork network{1};
  std::unique_ptr<Session> host, client;
  PeerId clientPeer = 0;

  Rig() {
    SessionOptions ho;
    ho.headlessPlayer = false;
    host = std::make_unique<Session>(content::minimal(), ho);
    host->host(network.listen("m"));
    SessionOptions co = ho;
    co.name = "client";
    client = std::make_unique<Session>(content::minimal(), co);
    client->join(network.connect("m"));
    for (int i = 0; i < 30; ++i) step();
    for (NetConnection* c : NetworkManager::of(host->world()).connections())
      if (!c->isLocal) clientPeer = c->peer;
  }
  void step() {
    {
      WorldScope s(host->world());
      host->world().step();
    }
    WorldScope s(client->world());
    client->world().step();
  }
  bool alive() {
    for (NetConnection* c : NetworkManager::of(host->world()).connections())
      if (!c->isLocal && c->peer == clientPeer) return true;
    return false;
  }
};

std::unique_ptr<Rig> g_rig;

}  // namespace
}  // namespace valkor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  if (!g_rig || !g_rig->alive()) g_rig = std::make_unique<Rig>();
  NetworkManager& net = NetworkManager::of(g_rig->host->world());
  WorldScope scope(g_rig->host->world());
  // Input: [flags][length][bytes]... flags bit 0 = unreliable channel, bit 1 = from a stranger.
  size_t pos = 0;
  while (pos + 2 <= size) {
    uint8_t flags = data[pos];
    size_t len = std::min<size_t>(data[pos + 1], size - pos - 2);
    std::span<const uint8_t> msg(data + pos + 2, len);
    pos += 2 + len;
    PeerId peer = (flags & 2) ? 9999 : g_rig->clientPeer;
    net.handleServerMessage(peer, (flags & 1) ? Channel::Unreliable : Channel::Reliable, msg);
    if (!g_rig->alive()) break;
  }
  g_rig->step();
  return 0;
}
