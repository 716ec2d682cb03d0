/*
 * Holds the current values of a set of definitions and changes them from text. Flags, environment
 * variables and JSON settings are each reduced to a name and a text and handed to set(), which
 * checks before it writes. Values take effect in the order the sources are read, so a later source
 * overrides an earlier one. Refusals come back as messages for the caller to report.
 */
#include "engine/tunable.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace valkor {

namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string number(double v) { return fmt::format("{}", v); }

// A value as messages show it: a number, true or false, or a text in quotes.
std::string shown(const TunableDef& d, double v, const std::string& text) {
  switch (d.kind) {
    case TunableKind::Switch: return v != 0 ? "true" : "false";
    case TunableKind::Text: return "\"" + text + "\"";
    case TunableKind::Number: break;
  }
  return number(v);
}

// Text as a message may repeat it: controls and quotes replaced, at most 60 bytes.
std::string printable(std::string_view t) {
  std::string out;
  // The cast matters where char is signed: without it the bytes of UTF-8 characters would be
  // negative and count as controls.
  for (char c : t.substr(0, 60)) out += (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == 0x7F) ? '?' : c;
  if (t.size() > 60) out += "...";
  return out;
}

}  // namespace

Tunables::Tunables(std::vector<const TunableDef*> defs, std::string scope)
    : defs_(std::move(defs)), scope_(std::move(scope)) {
  // Both lists get an entry for each definition, whatever its kind, so one index serves defs_,
  // values_ and texts_. The definitions are held by pointer and must outlive this object.
  values_.reserve(defs_.size());
  texts_.reserve(defs_.size());
  for (const TunableDef* d : defs_) {
    values_.push_back(d->defaultValue);
    texts_.emplace_back(d->defaultText ? d->defaultText : "");
  }
}

const TunableDef* Tunables::find(std::string_view name) const {
  for (const TunableDef* d : defs_)
    if (name == d->name) return d;
  return nullptr;
}

// Compares addresses, not names, so a copy of a definition is not found. The size of the list
// means "not in this set".
size_t Tunables::indexOf(const TunableDef& def) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i] == &def) return i;
  return defs_.size();
}

// A definition outside the set answers with its own default, so callers need not check membership
// first.
double Tunables::get(const TunableDef& def) const {
  size_t i = indexOf(def);
  return i < defs_.size() ? values_[i] : def.defaultValue;
}

const std::string& Tunables::text(const TunableDef& def) const {
  // The function returns a reference, so the answer for an unknown definition needs an object that
  // outlives the call.
  static const std::string none;
  size_t i = indexOf(def);
  return i < defs_.size() ? texts_[i] : none;
}

void Tunables::reset(const TunableDef& def) {
  size_t i = indexOf(def);
  if (i == defs_.size()) return;
  values_[i] = def.defaultValue;
  texts_[i] = def.defaultText ? def.defaultText : "";
}

// Finds the definition by name, then parses by kind and stores only once every check has passed.
// On success `error` is left as it was.
bool Tunables::set(std::string_view name, std::string_view text, std::string& error) {
  size_t index = 0;
  while (index < defs_.size() && name != defs_[index]->name) ++index;
  if (index == defs_.size()) {
    error = fmt::format("unknown tunable \"{}\"", printable(name));
    return false;
  }
  const TunableDef& d = *defs_[index];
  if (d.kind == TunableKind::Text) {
    // A text is stored as given, surrounding spaces included; only switches and numbers are
    // trimmed.
    texts_[index] = std::string(text);
    return true;
  }
  std::string_view t = trim(text);
  std::string keeping = shown(d, values_[index], texts_[index]);
  if (d.kind == TunableKind::Switch) {
    if (t == "true" || t == "1") {
      values_[index] = 1;
    } else if (t == "false" || t == "0") {
      values_[index] = 0;
    } else {
      error = fmt::format("{}: \"{}\" is not true or false; keeping {}", d.name, printable(t), keeping);
      return false;
    }
    return true;
  }
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it cannot use: "12abc" yields 12 with `end` before the
  // end of the text, and is refused here. It also accepts "nan", which must go now because both
  // bounds comparisons below would be false for it.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) {
    error = fmt::format("{}: \"{}\" is not a number; keeping {}", d.name, printable(t), keeping);
    return false;
  }
  // Compares the value, not the spelling, so "20.0" passes for an integer tunable and "20.5" does
  // not.
  if (d.integer && v != std::floor(v)) {
    error = fmt::format("{}: \"{}\" is not a whole number; keeping {}", d.name, printable(t), keeping);
    return false;
  }
  if (v < d.min || v > d.max) {
    error = fmt::format("{}: {} is outside {} to {} {}; keeping {}", d.name, number(v), number(d.min),
                        number(d.max), d.unit, keeping);
    return false;
  }
  values_[index] = v;
  return true;
}

std::vector<std::string> Tunables::assign(std::string_view assignment) {
  std::vector<std::string> errors;
  // Splits at the first equals sign, so a text may contain more of them: "ServerName=a=b" sets
  // a=b.
  size_t eq = assignment.find('=');
  if (eq == std::string_view::npos) {
    errors.push_back(fmt::format("\"{}\" is not of the form name=value", printable(assignment)));
    return errors;
  }
  std::string error;
  if (!set(trim(assignment.substr(0, eq)), assignment.substr(eq + 1), error)) errors.push_back(error);
  return errors;
}

// Names that differ only in letter case, or in a dot against an underscore, share one variable:
// "a.b" and "A_b" both end in A_B.
std::string Tunables::environmentName(const TunableDef& def, std::string_view scope) {
  std::string out = "VALKOR_";
  auto add = [&out](char c) {
    out += c == '.' ? '_' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (char c : scope) add(c);
  if (!scope.empty()) out += '_';
  for (const char* p = def.name; *p; ++p) add(*p);
  return out;
}

std::vector<std::string> Tunables::readEnvironment(const std::function<const char*(const char*)>& lookup) {
  std::vector<std::string> errors;
  for (const TunableDef* d : defs_) {
    std::string var = variableOf(*d);
    const char* value = lookup ? lookup(var.c_str()) : std::getenv(var.c_str());
    // Only an unset variable is skipped. One set to nothing goes on to set(), which empties a text
    // but refuses a number or a switch.
    if (!value) continue;
    std::string error;
    if (!set(d->name, value, error)) errors.push_back(var + ": " + error);
  }
  return errors;
}

std::vector<std::string> Tunables::readSettings(std::string_view json, std::string_view source) {
  std::vector<std::string> errors;
  // The false turns parse exceptions off, so malformed JSON arrives as a discarded value to test
  // for.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    errors.push_back(fmt::format("{}: not a JSON object of tunables; nothing read", source));
    return errors;
  }
  // Entries stand alone: a refused one adds a message and the rest are still applied.
  for (auto& [key, value] : doc.items()) {
    const TunableDef* d = find(key);
    // The lookup comes first, so a declared tunable called "comment" would still be set.
    if (!d && key == "comment") continue;
    if (!d) {
      errors.push_back(fmt::format("{}: unknown tunable \"{}\"", source, printable(key)));
      continue;
    }
    std::string text;
    const char* wants = nullptr;
    switch (d->kind) {
      case TunableKind::Number:
        // Turning the JSON number back into text sends it through the same whole-number and bounds
        // checks as a flag.
        if (value.is_number()) text = value.dump();
        else wants = "not a number";
        break;
      case TunableKind::Switch:
        if (value.is_boolean()) text = value.get<bool>() ? "true" : "false";
        else if (value.is_number_integer()) text = value.dump();
        else wants = "not true or false";
        break;
      case TunableKind::Text:
        if (value.is_string()) text = value.get<std::string>();
        else wants = "not a text";
        break;
    }
    if (wants) {
      // The value in the file is not repeated: a text may be a password.
      errors.push_back(fmt::format("{}: {}: {}; keeping {}", source, d->name, wants,
                                   d->kind == TunableKind::Text ? std::string("the text before")
                                                                : shown(*d, get(*d), text)));
      continue;
    }
    std::string error;
    if (!set(key, text, error)) errors.push_back(fmt::format("{}: {}", source, error));
  }
  return errors;
}

std::vector<std::string> Tunables::readSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {"cannot open " + path};
  std::stringstream ss;
  ss << in.rdbuf();
  return readSettings(ss.str(), path);
}

std::string Tunables::help() const {
  std::string out;
  for (const TunableDef* d : defs_) {
    // Reads the first character to see whether there is a unit, so a definition without one needs
    // "" and not null.
    std::string unit = *d->unit ? std::string(d->unit) + ", " : std::string();
    std::string what;
    switch (d->kind) {
      case TunableKind::Number:
        what = fmt::format("{}default {}, {} to {}", unit, number(d->defaultValue), number(d->min), number(d->max));
        break;
      case TunableKind::Switch:
        what = fmt::format("default {}, true or false", d->defaultValue != 0 ? "true" : "false");
        break;
      case TunableKind::Text:
        what = fmt::format("{}default \"{}\"", unit, d->defaultText ? d->defaultText : "");
        break;
    }
    // In a set without a scope, a line begins like "net.violation_limit (score, default 20, 1 to
    // 10000; $VALKOR_NET_VIOLATION_LIMIT)".
    out += fmt::format("{} ({}; ${}): {}\n", d->name, what, variableOf(*d), d->help);
  }
  return out;
}

}  // namespace valkor
