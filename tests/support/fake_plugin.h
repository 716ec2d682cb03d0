#pragma once
// A scriptable plug-in for tests: scripted answers per function and id, a record of every call,
// scripted failures, and messages posted to the bridge's scene object between frames.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/world.h"
#include "platform/plugin.h"

namespace valkor::test {

class FakePlugin final : public PluginBridge {
 public:
  struct Call {
    std::string className, function;
    std::vector<std::string> args;
    bool operator==(const Call&) const = default;
  };

  // Answer of a string call of `function` whose first argument is `id`; "" when none is scripted.
  void answer(std::string function, std::string id, std::string text) {
    answers_[{std::move(function), std::move(id)}] = std::move(text);
  }
  // Readiness answer of a placement (the "U3dCallIOSBackString" query).
  void ready(std::string id, std::string text = "1") {
    answer("U3dCallIOSBackString", std::move(id), std::move(text));
  }
  // Every later call of `function` throws ("" = every function).
  void failCalls(std::string function = {}) { failing_.push_back(std::move(function)); }

  void callStatic(std::string_view className, std::string_view function,
                  const std::vector<std::string>& args) override;
  std::string callStaticString(std::string_view className, std::string_view function,
                               const std::vector<std::string>& args) override;

  // A message from the plug-in to the object "UnityCallSDK", delivered in the next frame's inbox.
  void send(std::string operation, std::string arg);
  void sdkCall(std::string code) { send("SDKCallU3D", std::move(code)); }

  const std::vector<Call>& calls() const { return calls_; }
  // Calls of one function, in order.
  std::vector<Call> callsTo(std::string_view function) const;
  // The argument lists of the "U3dCallIOS" calls (plain sends), in order.
  std::vector<std::vector<std::string>> sends() const;
  // The ids of the plain sends, in order.
  std::vector<std::string> sentIds() const;
  void clearCalls() { calls_.clear(); }

 private:
  bool fails(std::string_view function) const;
  std::map<std::pair<std::string, std::string>, std::string> answers_;
  std::vector<std::string> failing_;
  std::vector<Call> calls_;
};

// Installs a fresh fake in the world's platform and attaches it.
std::shared_ptr<FakePlugin> installFakePlugin(World& w);

}  // namespace valkor::test
