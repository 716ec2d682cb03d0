#pragma once
// The desktop stand-in for the platform's advertising and analytics plug-in. It answers the
// readiness queries from its configuration, simulates shown advertisements (the reward or close
// message arrives a configured number of real seconds later, also while the game is paused),
// sends the start-up handshake, answers state queries and the application configuration, and
// appends every analytics event as one JSON line to a file.
//
// Configuration (a JSON object; every member optional, unknown members are an error):
//   "className"      the plug-in class it stands in for; calls for any other class fail
//   "target"         scene object that receives its messages ("UnityCallSDK")
//   "handshake"      "801", "802" or "none": the message sent after start-up
//   "handshakeDelay" real seconds from attach() to the handshake
//   "ready"          "all", "none" or a list of placement ids that answer "1" (others "0")
//   "answers"        {id: text}: fixed answers of the readiness query, ahead of "ready"
//   "adSeconds"      real seconds a shown advertisement takes
//   "rewarded"       ids whose show ends with the reward message (the id itself)
//   "closeMessages"  {id: message}: message sent when the show of id ends
//   "state"          {"state", "timeInterval", "totalClickTime", "act"}: answer to state queries
//   "companyName"    sent with the handshake when not empty
//   "appConfig"      object answered to the application-configuration call
//   "images"         {id: {"title", "message", "image" (Base64), "adRPB"}}: native images
//   "comment"        free text, ignored
// A show counts only when its placement answers ready.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/plugin.h"

namespace valkor {

struct DesktopPluginConfig {
  std::string className = "com.quillmoor.sdk.U3dPlugin";
  std::string target = "UnityCallSDK";
  std::string handshake = "801";  // empty: none
  double handshakeDelay = 0.5;
  bool allReady = true;
  std::set<std::string> ready;  // when not allReady
  std::map<std::string, std::string> answers;
  double adSeconds = 2.0;
  std::set<std::string> rewarded;
  std::map<std::string, std::string> closeMessages;
  std::string state = "1", timeInterval = "30", totalClickTime = "0", act = "0";
  std::string companyName;
  nlohmann::ordered_json appConfig = nlohmann::ordered_json::object();
  struct NativeImage {
    std::string title, message, image, adRPB;
  };
  std::map<std::string, NativeImage> images;

  // No value, and the reason in *error, for a text or file that is not a valid configuration.
  static std::optional<DesktopPluginConfig> fromJsonText(std::string_view text, std::string* error);
  static std::optional<DesktopPluginConfig> load(const std::filesystem::path& file,
                                                 std::string* error);
};

// Command-line overrides of a configuration; unset members leave it as it is.
struct DesktopPluginOptions {
  std::optional<std::string> ready = std::nullopt;      // "all", "none" or ids joined by ","
  std::optional<double> adSeconds = std::nullopt;       // 0 to 3600
  std::optional<std::string> handshake = std::nullopt;  // "801", "802" or "none"
};
// False, with the reason in *error and the configuration untouched, for an invalid option.
bool applyOptions(DesktopPluginConfig& config, const DesktopPluginOptions& options,
                  std::string* error);

// One exchange with the plug-in, for observers (the match timeline).
struct PluginEvent {
  enum class Kind : uint8_t { Call, Query, Message };
  Kind kind = Kind::Call;
  std::string function;  // plug-in function; for a Message the receiving operation
  std::vector<std::string> args;
  std::string answer;  // Query only
};
// One line: "event <id> <parameter> <values...>" for analytics events (without the "strNull"
// fillers of unused value slots), "sdk <function> <args...>"
// for other calls (queries add "-> <answer>"), "plugin <operation> <argument>" for messages.
// Empty texts and texts with white space are written as JSON strings.
std::string timelineText(const PluginEvent& e);

class DesktopPlugin final : public PluginBridge {
 public:
  using Observer = std::function<void(const PluginEvent&)>;

  explicit DesktopPlugin(DesktopPluginConfig config = {});
  ~DesktopPlugin() override;

  // Installs the message pump in the world and schedules the handshake.
  void attach(World& world) override;
  void callStatic(std::string_view className, std::string_view function,
                  const std::vector<std::string>& args) override;
  std::string callStaticString(std::string_view className, std::string_view function,
                               const std::vector<std::string>& args) override;

  // Called for every call, query and delivered message.
  void setObserver(Observer observer);
  // Appends every analytics event as a JSON line to the file (created when missing).
  bool openAnalytics(const std::filesystem::path& file, std::string* error);
  const DesktopPluginConfig& config() const { return config_; }

  struct State;

 private:
  std::string answerFor(const std::string& id) const;
  void schedule(double delay, std::string operation, std::string arg);
  void logError(const std::string& text) const;
  void recordEvent(const std::vector<std::string>& args);
  std::string queryState(const std::string& id);

  DesktopPluginConfig config_;
  std::shared_ptr<State> state_;
  std::ofstream analytics_;
  std::filesystem::path analyticsFile_;
  bool analyticsFailed_ = false;
};

// The stand-in of the program: the configuration file, then the options, then the analytics file
// when one is given. Null, with the reason in *error, when any of them is unusable.
std::shared_ptr<DesktopPlugin> makeDesktopPlugin(const std::filesystem::path& configFile,
                                                 const DesktopPluginOptions& options,
                                                 const std::filesystem::path& analyticsFile,
                                                 std::string* error);

}  // namespace valkor
