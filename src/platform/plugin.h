#pragma once
// The seam to the platform's SDK plug-in: calls of static functions of a named class with string
// arguments (returning nothing or a string), and string messages that the plug-in sends back to a
// named scene object's operation. Messages back are delivered between frames through
// World::postMessage, never from inside a call.

#include <string>
#include <string_view>
#include <vector>

namespace valkor {

class World;

class PluginBridge {
 public:
  virtual ~PluginBridge() = default;
  // The world whose inbox receives the plug-in's messages.
  virtual void attach(World& world) { world_ = &world; }
  virtual void callStatic(std::string_view className, std::string_view function,
                          const std::vector<std::string>& args) = 0;
  virtual std::string callStaticString(std::string_view className, std::string_view function,
                                       const std::vector<std::string>& args) = 0;

 protected:
  World* world_ = nullptr;
};

// Answers nothing and records nothing: the bridge of a process without a plug-in.
class NullPlugin final : public PluginBridge {
 public:
  void callStatic(std::string_view, std::string_view, const std::vector<std::string>&) override {}
  std::string callStaticString(std::string_view, std::string_view,
                               const std::vector<std::string>&) override {
    return {};
  }
};

}  // namespace valkor
