#pragma once
// The platform services of one world. The program installs the real back ends (SQLite profile,
// desktop plug-in stand-in); tests install fakes. Defaults never crash: an in-memory store and a
// plug-in that answers nothing.

#include <memory>

#include "engine/world.h"
#include "platform/plugin.h"
#include "platform/prefs.h"
#include "platform/wall_clock.h"

namespace valkor {

struct Platform {
  std::shared_ptr<Prefs> prefs = std::make_shared<MemoryPrefs>();
  std::shared_ptr<PluginBridge> plugin = std::make_shared<NullPlugin>();
  std::shared_ptr<WallClock> wallClock = std::make_shared<SystemWallClock>();
};

inline Platform& platform(World& w) { return w.state<Platform>(); }
// The platform of the current world.
inline Platform& platform() { return World::current()->state<Platform>(); }

}  // namespace valkor
