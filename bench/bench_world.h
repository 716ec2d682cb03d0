#pragma once
// What several benchmarks set up the same way: a crowd of characters on a host, and a host with
// a joined client stepped in turn.

#include <functional>
#include <vector>

#include "engine/engine.h"
#include "game/session/session.h"
#include "net/network_manager.h"

namespace valkor::bench {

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

}  // namespace valkor::bench
