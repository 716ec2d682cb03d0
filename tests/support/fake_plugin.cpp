/*
 * Records each plug-in call, then throws if its function is scripted to fail; a string call
 * otherwise looks up its answer by function and first argument. The query methods filter that one
 * record, so they start afresh after clearCalls. Messages in the other direction go through send,
 * which does nothing while no world is attached.
 */
#include "support/fake_plugin.h"

#include <algorithm>
#include <stdexcept>

#include "platform/services.h"

namespace valkor::test {

bool FakePlugin::fails(std::string_view function) const {
  // An empty entry matches whichever function is called, and entries are not used up, so a failure
  // repeats.
  return std::any_of(failing_.begin(), failing_.end(),
                     [&](const std::string& f) { return f.empty() || f == function; });
}

void FakePlugin::callStatic(std::string_view className, std::string_view function,
                            const std::vector<std::string>& args) {
  // Recorded before the failure check, so calls that throw are counted too.
  calls_.push_back({std::string(className), std::string(function), args});
  if (fails(function)) throw std::runtime_error("scripted failure of " + std::string(function));
}

std::string FakePlugin::callStaticString(std::string_view className, std::string_view function,
                                         const std::vector<std::string>& args) {
  calls_.push_back({std::string(className), std::string(function), args});
  if (fails(function)) throw std::runtime_error("scripted failure of " + std::string(function));
  // A call without arguments is looked up under an empty id.
  auto it = answers_.find({std::string(function), args.empty() ? std::string() : args[0]});
  return it == answers_.end() ? std::string() : it->second;
}

void FakePlugin::send(std::string operation, std::string arg) {
  if (world_) world_->postMessage("UnityCallSDK", std::move(operation), std::move(arg));
}

std::vector<FakePlugin::Call> FakePlugin::callsTo(std::string_view function) const {
  std::vector<Call> out;
  for (auto& c : calls_)
    if (c.function == function) out.push_back(c);
  return out;
}

std::vector<std::vector<std::string>> FakePlugin::sends() const {
  std::vector<std::vector<std::string>> out;
  for (auto& c : calls_)
    if (c.function == "U3dCallIOS") out.push_back(c.args);
  return out;
}

std::vector<std::string> FakePlugin::sentIds() const {
  std::vector<std::string> out;
  // A send without arguments still gives an entry, which keeps the indices equal to those of
  // sends().
  for (auto& a : sends()) out.push_back(a.empty() ? std::string() : a[0]);
  return out;
}

std::shared_ptr<FakePlugin> installFakePlugin(World& w) {
  auto p = std::make_shared<FakePlugin>();
  installPlugin(w, p);
  return p;
}

}  // namespace valkor::test
