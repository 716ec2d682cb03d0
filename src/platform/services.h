#pragma once
// The platform services of one world. The program installs the real back ends (SQLite profile,
// desktop plug-in stand-in); tests install fakes. Defaults never crash: an in-memory store, a
// plug-in that answers nothing, and the libcurl client (it contacts only the addresses it is
// given).

#include <memory>

#include "engine/world.h"
#include "platform/http.h"
#include "platform/plugin.h"
#include "platform/prefs.h"
#include "platform/wall_clock.h"

namespace valkor {

struct Platform {
  std::shared_ptr<Prefs> prefs = std::make_shared<MemoryPrefs>();
  std::shared_ptr<PluginBridge> plugin = std::make_shared<NullPlugin>();
  std::shared_ptr<WallClock> wallClock = std::make_shared<SystemWallClock>();
  std::shared_ptr<HttpClient> http = std::make_shared<CurlHttp>();
};

inline Platform& platform(World& w) { return w.state<Platform>(); }

// Installs a plug-in in the world and attaches it, so its messages reach this world's inbox.
inline void installPlugin(World& w, std::shared_ptr<PluginBridge> plugin) {
  if (!plugin) plugin = std::make_shared<NullPlugin>();
  platform(w).plugin = plugin;
  plugin->attach(w);
}

}  // namespace valkor
