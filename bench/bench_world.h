#pragma once
// What the benchmarks set up the same way: the content, a hosted 60-character session, a crowd of
// characters on a host, and a host with a joined client stepped in turn.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "game/content/content.h"
#include "game/netgame/player_connector.h"
#include "game/session/session.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"

namespace valkor::bench {

// The characters of the measured match: the host's own player and 59 bots.
inline constexpr int kCharacters = 60;

// The shipped content; false when it does not load, after telling the benchmark to skip.
inline bool loadShipped(ContentData& data, benchmark::State& state) {
  std::string error;
  if (content::load(VALKOR_DATA_DIR, data, error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// The safe zone never starts to close: only what the benchmark puts into its frames is measured.
inline void holdZone(ContentData& data) {
  for (auto& zone : data.zones)
    for (auto& phase : zone) phase.Time = 1e6f;
}

// Session options with only the seed set.
inline SessionOptions seeded(uint64_t seed) {
  SessionOptions o;
  o.seed = seed;
  return o;
}

// The options of a benchmark's joined client.
inline SessionOptions joiningClient() {
  SessionOptions o;
  o.name = "client";
  o.seed = 9;
  return o;
}

// A session of kCharacters characters hosted on an in-memory network of its own (or on the
// listener given). Hosted at once, unless `hostNow` is false: the caller then prepares the world
// (a recorder, say) and calls host() itself.
class HostedSession {
 public:
  explicit HostedSession(const ContentData& data, SessionOptions options = {}, bool hostNow = true)
      : session_(data, withCharacters(std::move(options))) {
    if (hostNow) host();
  }

  // `lobbyFirst`: a lobby for clients to join first (Session::startBattle then).
  bool host(bool lobbyFirst = false) { return session_.host(network_.listen("bench"), lobbyFirst); }
  bool host(std::unique_ptr<Transport> listener, bool lobbyFirst) {
    return session_.host(std::move(listener), lobbyFirst);
  }
  // A client's way to this host over the in-memory network.
  std::unique_ptr<Transport> connect() { return network_.connect("bench"); }

  Session& session() { return session_; }
  World& world() { return session_.world(); }

 private:
  static SessionOptions withCharacters(SessionOptions o) {
    o.players = kCharacters;
    return o;
  }

  MemoryNetwork network_{1};
  Session session_;
};

// `count` more characters from the player's template, spawned on the network at at(i).
inline std::vector<SceneObject*> spawnCrowd(World& w, int count, const std::function<vec3(int)>& at) {
  std::vector<SceneObject*> out;
  const SceneObject* templ = w.findTemplate(content::kPlayerTemplate);
  if (!templ) return out;
  for (int i = 0; i < count; ++i) {
    SceneObject* c = w.instantiate(*templ, at(i), quat::identity());
    NetworkManager::of(w).spawn(c);
    out.push_back(c);
  }
  return out;
}

// One frame of the host, then one of the client.
inline void stepBoth(World& host, World& client) {
  {
    WorldScope s(host);
    host.step();
  }
  WorldScope s(client);
  client.step();
}

// Steps both until the host has a ready remote connection (at most `frames` frames).
inline bool stepUntilJoined(World& host, World& client, int frames = 600) {
  NetworkManager& net = NetworkManager::of(host);
  auto ready = [&] {
    for (NetConnection* c : net.connections())
      if (!c->isLocal && c->ready) return true;
    return false;
  };
  for (int f = 0; f < frames && !ready(); ++f) stepBoth(host, client);
  return ready();
}

// Asks for the joined client's character once its connector has an id; call every frame with the
// same `asked` until it turns true.
inline void requestClientSpawnOnce(World& client, bool& asked) {
  if (asked) return;
  for (PlayerConnector* c : client.findObjectsOfType<PlayerConnector>())
    if (c->isLocalPlayer() && c->PlayerNetID != -1) {
      WorldScope s(client);
      c->RequestSpawn(-1);
      asked = true;
      return;
    }
}

}  // namespace valkor::bench
