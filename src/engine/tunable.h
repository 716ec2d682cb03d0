#pragma once
// Tunables: settings an operator may change without a rebuild (rate limits, timeouts, caps). Each
// is declared once, with its name, unit, default, bounds and help text:
//
//   inline constexpr TunableDef kViolationLimit{"net.violation_limit", "score", 20, 1, 10000,
//                                               "misbehaviour score above which a connection is dropped"};
//
// A Tunables object holds the values of a set of declarations. Every source reads through the one
// assignment path: a settings file (a JSON object of name to number), environment variables
// (VALKOR_NET_VIOLATION_LIMIT for net.violation_limit) and flags ("name=value"). A value that
// does not parse, lies outside its bounds or names no declared tunable is a clear error, and the
// value it would have replaced stays.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valkor {

struct TunableDef {
  const char* name;  // dotted, lower case: "net.rate.normal.burst"
  const char* unit;
  double defaultValue;
  double min, max;  // inclusive
  const char* help;
  bool integer = false;
};

class Tunables {
 public:
  explicit Tunables(std::vector<const TunableDef*> defs);

  double get(const TunableDef& def) const;
  int getInt(const TunableDef& def) const { return static_cast<int>(get(def)); }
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
  // A settings file's text: a JSON object of name to number; keys it does not declare are errors.
  std::vector<std::string> readSettings(std::string_view json, std::string_view source = "settings");

  // The environment variable of a tunable.
  static std::string environmentName(const TunableDef& def);
  // One line per tunable: name, unit, default, bounds, help.
  std::string help() const;

 private:
  std::vector<const TunableDef*> defs_;
  std::vector<double> values_;
};

}  // namespace valkor
