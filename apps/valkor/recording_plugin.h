#pragma once
// Passes every call through to the real plug-in and puts it on the timeline: analytics events as
// `event <id> <parameter> [values]`, everything else as `sdk <function> <args>`.

#include <memory>

#include "platform/plugin.h"

namespace valkor {

class RecordingPlugin final : public PluginBridge {
 public:
  explicit RecordingPlugin(std::shared_ptr<PluginBridge> inner) : inner_(std::move(inner)) {}

  void attach(World& world) override;
  void callStatic(std::string_view className, std::string_view function,
                  const std::vector<std::string>& args) override;
  std::string callStaticString(std::string_view className, std::string_view function,
                               const std::vector<std::string>& args) override;

 private:
  std::shared_ptr<PluginBridge> inner_;
};

}  // namespace valkor
