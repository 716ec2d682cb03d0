#include "platform_options.h"

#include <cstdio>

#include "commands.h"
#include "game/core/timeline.h"
#include "game/session/recorder.h"
#include "platform/profile.h"

namespace valkor {

void PlatformOptions::add(CLI::App& cmd, bool profileByDefault, const std::string& defaultHandshake) {
  inMemory = !profileByDefault;
  handshake = defaultHandshake;
  if (profileByDefault) {
    cmd.add_option("--profile", profile, "profile directory (default: $XDG_DATA_HOME/valkor or ~/.local/share/valkor)");
    cmd.add_flag("--no-profile", inMemory, "keep no profile: start fresh and write nothing to disk");
  } else {
    cmd.add_option("--profile", profile, "profile directory (default: none; a fresh profile kept in memory)");
  }
  cmd.add_option("--analytics", analytics, "append every analytics event to FILE as one JSON line");
  cmd.add_option("--plugin-config", pluginConfig,
                 "configuration of the desktop plug-in stand-in (default: plugin_standin.json in --data)")
      ->check(CLI::ExistingFile);
  cmd.add_option("--ads-ready", ready, "placements that answer ready: all, none, or ids joined by \",\"");
  cmd.add_option("--ad-seconds", adSeconds, "real seconds a shown advertisement takes before its reward")
      ->check(seconds(true));
  cmd.add_option("--handshake", handshake, "start-up handshake the plug-in sends: 801, 802 or none")
      ->check(CLI::IsMember({"801", "802", "none"}))
      ->capture_default_str();
}

bool PlatformOptions::open(const std::string& dataDir, std::shared_ptr<Prefs>& prefs,
                           std::shared_ptr<DesktopPlugin>& plugin, std::string& error) const {
  // A named directory wins over inMemory: where no profile is the default, inMemory starts true,
  // and --profile DIR alone still leads here.
  if (!inMemory || !profile.empty()) {
    auto dir = resolveProfileDir(profile);
    if (dir.empty()) {
      error = "no profile directory: set --profile, $XDG_DATA_HOME or $HOME";
      return false;
    }
    prefs = openProfile(dir, [](LogLevel level, std::string_view text) {
      std::fprintf(stderr, "valkor: profile %s: %.*s\n", toString(level), int(text.size()), text.data());
    });
  } else {
    prefs = std::make_shared<MemoryPrefs>();
  }
  DesktopPluginOptions o;
  // Only values that were given are copied, so the rest keep what DesktopPluginOptions starts
  // with. adSeconds uses -1 for "not given", which lets 0 through as a real choice.
  if (!ready.empty()) o.ready = ready;
  if (adSeconds >= 0) o.adSeconds = adSeconds;
  if (!handshake.empty()) o.handshake = handshake;
  plugin = makeDesktopPlugin(pluginConfig.empty() ? dataDir + "/plugin_standin.json" : pluginConfig, o, analytics, &error);
  return plugin != nullptr;
}

void observeOnTimeline(DesktopPlugin& plugin, World& world, Recorder* recorder) {
  // The world is held by reference and the recorder by pointer, so both must live as long as this
  // observer can be called; target is copied once, here.
  plugin.setObserver([&world, recorder, target = plugin.config().target](const PluginEvent& e) {
    if (recorder) recorder->pluginEvent(e, target);
    std::string line = timelineText(e);
    // The first word becomes the kind and the rest the text: "a b c" is emitted as "a" and "b c".
    // Without a space the whole line is the kind and the text is empty.
    size_t space = line.find(' ');
    Timeline::of(world).emit(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  });
}

}  // namespace valkor
