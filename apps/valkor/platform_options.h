#pragma once
// The platform back ends of a run, chosen on the command line: the player's profile and the
// desktop stand-in of the advertising and analytics plug-in, whose every call goes on the
// timeline.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "engine/world.h"
#include "platform/desktop_plugin.h"
#include "platform/prefs.h"

namespace valkor {

struct PlatformOptions {
  std::string profile;       // directory; empty: the default profile (or none, see inMemory)
  bool inMemory = false;     // keep no profile on disk
  std::string analytics;     // file receiving every analytics event as a JSON line
  std::string pluginConfig;  // the stand-in's configuration; empty: the one in the data directory
  std::string ready, handshake;
  double adSeconds = -1;

  // Registers the options on a subcommand.
  void add(CLI::App& cmd, bool profileByDefault, const std::string& defaultHandshake);
  // Opens the back ends; false with `error` set when one of them is unusable.
  bool open(const std::string& dataDir, std::shared_ptr<Prefs>& prefs, std::shared_ptr<DesktopPlugin>& plugin,
            std::string& error) const;
};

class Recorder;

// Puts every exchange with the stand-in on the world's timeline, and into the recording when one
// is made.
void observeOnTimeline(DesktopPlugin& plugin, World& world, Recorder* recorder = nullptr);

}  // namespace valkor
