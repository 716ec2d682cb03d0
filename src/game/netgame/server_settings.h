#pragma once
// The settings of a dedicated server, declared once in one table: name, unit, default, bounds and
// meaning. Values come from the defaults, then the settings file (a JSON object of name: value),
// then the environment (VALKOR_SERVER_<NAME>, the name in capitals), then the command line, each
// overriding the one before. Every value is checked against its kind and bounds wherever it comes
// from; a bad one is refused with a message naming the setting and where it came from, and the
// value before it stays.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace valkor {

class DedicatedManager;
class GameNetwork;
class ServerLog;
class NetworkTracer;

struct ServerSetting {
  enum class Kind { Int, Float, Bool, Text };
  const char* name;
  Kind kind;
  const char* unit;  // "" when the value has none
  const char* defaultValue;
  double min = 0, max = 0;  // for Int and Float
  const char* help;
};

// Every setting, in the order --help lists them.
const std::vector<ServerSetting>& serverSettingTable();

class ServerSettings {
 public:
  ServerSettings();  // every setting at its default

  // Sets `name` from text: "true"/"false" (also 1/0) for a switch, a number within the bounds, or
  // any text. False with `error` set (the value stays) for an unknown name or a bad value.
  bool set(std::string_view name, std::string_view value, std::string& error);
  // A JSON object of settings; unknown names and bad values are refused. Nothing is changed
  // when any entry is bad.
  bool loadFile(const std::string& path, std::string& error);
  // The same for the text of such a file; `origin` names it in messages.
  bool loadText(const std::string& text, const std::string& origin, std::string& error);
  // VALKOR_SERVER_<NAME> for every setting; `getenv` answers null for an unset variable.
  bool loadEnvironment(const std::function<const char*(const char*)>& getenv, std::string& error);

  const std::string& text(std::string_view name) const;
  double number(std::string_view name) const;
  int integer(std::string_view name) const { return static_cast<int>(number(name)); }
  bool flag(std::string_view name) const { return number(name) != 0; }

  // The environment variable of a setting.
  static std::string environmentName(std::string_view name);
  // One paragraph per setting: name, unit, default, bounds, meaning.
  static std::string helpText();

  // Puts the settings onto the server's components (each may be null).
  void applyTo(DedicatedManager* dedicated, GameNetwork* net, ServerLog* log) const;

 private:
  struct Value {
    std::string text;
    double number = 0;
  };
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace valkor
