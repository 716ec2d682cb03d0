#pragma once
// Tunables: settings an operator may change without a rebuild (rate limits, timeouts, caps). Each
// is declared once, with its name, unit, default, bounds and help text:
//
//   inline constexpr TunableDef kViolationLimit{"net.violation_limit", "score", 20, 1, 10000,
//                                               "misbehaviour score above which a connection is dropped"};
//
// A Tunables object holds the values of a set of declarations. Every source reads through the one
// assignment path: a settings file (a JSON object of name to value), environment variables
// (VALKOR_NET_VIOLATION_LIMIT for net.violation_limit; a set made with a scope puts it after
// VALKOR_: VALKOR_SERVER_MINIMUMPLAYER for MinimumPlayer in the scope "server") and flags
// ("name=value"). A value that does not parse, lies outside its bounds or names no declared
// tunable is a clear error, and the value it would have replaced stays.
//
// Most tunables are numbers; a switch is true or false (also 1 or 0), a text takes any text:
//
//   inline constexpr TunableDef kAutoRestart = switchTunable("AutoRestart", true, "host again after a match");
//   inline constexpr TunableDef kServerName = textTunable("ServerName", "", "Arena", "name of the match");

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valkor {

enum class TunableKind : uint8_t { Number, Switch, Text };

struct TunableDef {
  const char* name;  // as files and flags write it: "net.rate.normal.burst", "MinimumPlayer"
  const char* unit;
  double defaultValue;  // a switch: 1 on, 0 off
  double min, max;      // inclusive; numbers only
  const char* help;
  bool integer = false;
  TunableKind kind = TunableKind::Number;
  const char* defaultText = "";  // texts only
};

constexpr TunableDef switchTunable(const char* name, bool on, const char* help) {
  return {name, "", on ? 1.0 : 0.0, 0, 1, help, true, TunableKind::Switch, ""};
}
constexpr TunableDef textTunable(const char* name, const char* unit, const char* text, const char* help) {
  return {name, unit, 0, 0, 0, help, false, TunableKind::Text, text};
}

class Tunables {
 public:
  // `scope`: the word between VALKOR_ and the name in environment variables (none when empty).
  explicit Tunables(std::vector<const TunableDef*> defs, std::string scope = {});

  // A number, or a switch as 1 or 0.
  double get(const TunableDef& def) const;
  int getInt(const TunableDef& def) const { return static_cast<int>(get(def)); }
  bool on(const TunableDef& def) const { return get(def) != 0; }
  // A text tunable's value.
  const std::string& text(const TunableDef& def) const;
  const std::vector<const TunableDef*>& defs() const { return defs_; }
  const TunableDef* find(std::string_view name) const;

  // One value from text. False with the reason in `error` (the value stays) when the name is not
  // declared, the text is not a number (an integer for integer tunables), or it is out of bounds.
  bool set(std::string_view name, std::string_view text, std::string& error);
  void reset(const TunableDef& def);

  // Each source returns its errors, one message a refused value; the accepted ones are applied.
  // A flag's argument: "name=value".
  std::vector<std::string> assign(std::string_view assignment);
  // Variables named VALKOR_ and the name in upper case with dots as underscores; `lookup` gives a
  // variable's value or null (the process environment by default).
  std::vector<std::string> readEnvironment(
      const std::function<const char*(const char*)>& lookup = nullptr);
  // A settings file's text: a JSON object of name to value (a number, true or false for a switch,
  // a JSON string for a text); keys it does not declare are errors, but for "comment", which
  // documents the file.
  std::vector<std::string> readSettings(std::string_view json, std::string_view source = "settings");
  // The same from a file; one that cannot be read is an error and changes nothing.
  std::vector<std::string> readSettingsFile(const std::string& path);

  // The environment variable of a tunable in `scope`, and in this set's scope.
  static std::string environmentName(const TunableDef& def, std::string_view scope = {});
  std::string variableOf(const TunableDef& def) const { return environmentName(def, scope_); }
  // One line per tunable: name, unit, default, bounds, environment variable, help.
  std::string help() const;

 private:
  size_t indexOf(const TunableDef& def) const;
  std::vector<const TunableDef*> defs_;
  std::vector<double> values_;
  std::vector<std::string> texts_;
  std::string scope_;
};

}  // namespace valkor
