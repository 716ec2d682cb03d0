#include "engine/tunable.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace valkor {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string number(double v) { return fmt::format("{:g}", v); }

}  // namespace

Tunables::Tunables(std::vector<const TunableDef*> defs) : defs_(std::move(defs)) {
  values_.reserve(defs_.size());
  for (const TunableDef* d : defs_) values_.push_back(d->defaultValue);
}

const TunableDef* Tunables::find(std::string_view name) const {
  for (const TunableDef* d : defs_)
    if (name == d->name) return d;
  return nullptr;
}

double Tunables::get(const TunableDef& def) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i] == &def) return values_[i];
  return def.defaultValue;
}

void Tunables::reset(const TunableDef& def) {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i] == &def) values_[i] = def.defaultValue;
}

bool Tunables::set(std::string_view name, std::string_view text, std::string& error) {
  size_t index = 0;
  while (index < defs_.size() && name != defs_[index]->name) ++index;
  if (index == defs_.size()) {
    error = fmt::format("unknown tunable \"{}\"", name);
    return false;
  }
  const TunableDef& d = *defs_[index];
  std::string_view t = trim(text);
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) {
    error = fmt::format("{}: \"{}\" is not a number; keeping {}", d.name, t, number(values_[index]));
    return false;
  }
  if (d.integer && v != std::floor(v)) {
    error = fmt::format("{}: \"{}\" is not a whole number; keeping {}", d.name, t, number(values_[index]));
    return false;
  }
  if (v < d.min || v > d.max) {
    error = fmt::format("{}: {} is outside {} to {} {}; keeping {}", d.name, number(v), number(d.min),
                        number(d.max), d.unit, number(values_[index]));
    return false;
  }
  values_[index] = v;
  return true;
}

std::vector<std::string> Tunables::assign(std::string_view assignment) {
  std::vector<std::string> errors;
  size_t eq = assignment.find('=');
  if (eq == std::string_view::npos) {
    errors.push_back(fmt::format("\"{}\" is not of the form name=value", assignment));
    return errors;
  }
  std::string error;
  if (!set(trim(assignment.substr(0, eq)), assignment.substr(eq + 1), error)) errors.push_back(error);
  return errors;
}

std::string Tunables::environmentName(const TunableDef& def) {
  std::string out = "VALKOR_";
  for (const char* p = def.name; *p; ++p) {
    char c = *p;
    out += c == '.' ? '_' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::vector<std::string> Tunables::readEnvironment(const std::function<const char*(const char*)>& lookup) {
  std::vector<std::string> errors;
  for (const TunableDef* d : defs_) {
    std::string var = environmentName(*d);
    const char* value = lookup ? lookup(var.c_str()) : std::getenv(var.c_str());
    if (!value) continue;
    std::string error;
    if (!set(d->name, value, error)) errors.push_back(var + ": " + error);
  }
  return errors;
}

std::vector<std::string> Tunables::readSettings(std::string_view json, std::string_view source) {
  std::vector<std::string> errors;
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    errors.push_back(fmt::format("{}: not a JSON object of tunables; nothing read", source));
    return errors;
  }
  for (auto& [key, value] : doc.items()) {
    std::string error;
    if (!value.is_number()) {
      const TunableDef* d = find(key);
      errors.push_back(d ? fmt::format("{}: {}: not a number; keeping {}", source, key, number(get(*d)))
                         : fmt::format("{}: unknown tunable \"{}\"", source, key));
      continue;
    }
    if (!set(key, value.dump(), error)) errors.push_back(fmt::format("{}: {}", source, error));
  }
  return errors;
}

std::string Tunables::help() const {
  std::string out;
  for (const TunableDef* d : defs_)
    out += fmt::format("{} ({}, default {}, {} to {}): {}\n", d->name, d->unit, number(d->defaultValue),
                       number(d->min), number(d->max), d->help);
  return out;
}

}  // namespace valkor
