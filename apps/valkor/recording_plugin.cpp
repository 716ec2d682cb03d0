/*
 * Writes each plug-in call to the world's timeline and forwards it unchanged to the wrapped
 * plug-in. Calls made before a world is attached are forwarded without a line. Arguments are
 * quoted where needed so that a line can still be split into its parts.
 */
#include "recording_plugin.h"

#include "core/timeline.h"
#include "engine/world.h"

namespace valkor {

namespace {
// Quotes an empty string too, since it would otherwise vanish between two spaces; commas and
// brackets count because they delimit the value list of an event.
std::string word(const std::string& s) {
  bool plain = !s.empty() && s.find_first_of(" \t\n\"\\[],") == std::string::npos;
  return plain ? s : quote(s);
}

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (auto& a : args) {
    if (!out.empty()) out += ' ';
    out += word(a);
  }
  return out;
}
}  // namespace

void RecordingPlugin::attach(World& world) {
  PluginBridge::attach(world);
  inner_->attach(world);
}

void RecordingPlugin::callStatic(std::string_view className, std::string_view function,
                                 const std::vector<std::string>& args) {
  if (world_) {
    if (function == "getGameProgress" && args.size() >= 2) {
      std::string values;
      // Values start at the third argument and "strNull" is dropped: {"7", "a", "strNull", "b"}
      // gives "7 a [b]".
      for (size_t i = 2; i < args.size(); ++i)
        if (args[i] != "strNull") values += (values.empty() ? "" : ",") + word(args[i]);
      Timeline::of(*world_).emit("event", word(args[0]) + " " + word(args[1]) + " [" + values + "]");
    } else {
      Timeline::of(*world_).emit("sdk", std::string(function) + " " + joined(args));
    }
  }
  inner_->callStatic(className, function, args);
}

std::string RecordingPlugin::callStaticString(std::string_view className, std::string_view function,
                                              const std::vector<std::string>& args) {
  // The call goes first here, unlike in callStatic, because the line includes the answer.
  std::string answer = inner_->callStaticString(className, function, args);
  if (world_) Timeline::of(*world_).emit("sdk", std::string(function) + " " + joined(args) + " -> " + quote(answer));
  return answer;
}

}  // namespace valkor
