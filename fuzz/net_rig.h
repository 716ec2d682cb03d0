#pragma once
// What the network fuzz targets feed messages into: a hosted match over the in-memory network
// with one client that has joined and loaded the scene, and one more connection that never
// greets. Every input builds its own rig, so that a crash input reproduces alone.
//
// Inputs are cut into messages, [flags][length][bytes]...: the length is one byte, or two
// (little-endian) when flags bit 3 is set, so that messages above 255 bytes are reached; a
// message whose length runs past the input is cut at its end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "game/session/session.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"

namespace valkor::fuzz {

inline constexpr uint8_t kLongLength = 1 << 3;

struct NetRig {
  MemoryNetwork network{1};
  std::unique_ptr<Session> host, client;
  std::unique_ptr<Transport> silent;  // connected to the host, never says Hello
  PeerId clientPeer = 0, silentPeer = 0;

  NetRig() {
    SessionOptions ho;
    ho.headlessPlayer = false;
    host = std::make_unique<Session>(content::minimal(), ho);
    host->host(network.listen("m"));
    SessionOptions co = ho;
    co.name = "client";
    client = std::make_unique<Session>(content::minimal(), co);
    client->join(network.connect("m"));
    for (int i = 0; i < 60 && !settled(); ++i) {
      if (i == 1) silent = network.connect("m");
      step();
    }
    // Without them the target would only exercise the refusal of unknown peers.
    if (!settled()) {
      std::fprintf(stderr, "the fuzz rig did not settle: client ready %d, silent peer %u\n",
                   clientPeer != 0, silentPeer);
      std::abort();
    }
  }

  void step() {
    {
      WorldScope s(host->world());
      host->world().step();
    }
    WorldScope s(client->world());
    client->world().step();
  }

  NetworkManager& hostNet() { return NetworkManager::of(host->world()); }
  NetworkManager& clientNet() { return NetworkManager::of(client->world()); }

 private:
  // The client is ready (it has the scene and the spawned objects) and the silent connection
  // is known to the host.
  bool settled() {
    clientPeer = silentPeer = 0;
    bool clientReady = false;
    for (NetConnection* c : hostNet().connections()) {
      if (c->isLocal) continue;
      if (c->greeted) {
        clientPeer = c->peer;
        clientReady = c->ready;
      } else {
        silentPeer = c->peer;
      }
    }
    return clientReady && silentPeer != 0;
  }
};

// Calls f(flags, bytes) for each message of the input.
template <typename F>
void forEachMessage(const uint8_t* data, size_t size, F&& f) {
  size_t pos = 0;
  while (pos < size) {
    uint8_t flags = data[pos++];
    size_t width = (flags & kLongLength) ? 2 : 1;
    if (pos + width > size) break;
    size_t len = data[pos];
    if (width == 2) len |= size_t(data[pos + 1]) << 8;
    pos += width;
    len = std::min(len, size - pos);
    f(flags, std::span<const uint8_t>(data + pos, len));
    pos += len;
  }
}

}  // namespace valkor::fuzz
