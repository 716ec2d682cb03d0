#include "game/netgame/server_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/utf8.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/server_log.h"

namespace valkor {

using Kind = ServerSetting::Kind;

const std::vector<ServerSetting>& serverSettingTable() {
  static const std::vector<ServerSetting> table = {
      {"Listen", Kind::Text, "HOST:PORT", "0.0.0.0:7777", 0, 0,
       "address and UDP port the server listens on (port 0: any free port)"},
      {"Online", Kind::Bool, "", "false", 0, 0,
       "host through the online matchmaking service instead of the local network (not available: hosting fails)"},
      {"ServerName", Kind::Text, "", "Valkor BG dedicated server", 0, 0, "name of the hosted match"},
      {"ServerPassword", Kind::Text, "", "", 0, 0, "password of the hosted match (never logged)"},
      {"SceneStartIndex", Kind::Int, "", "0", 0, 99,
       "level to host: 0-5 battle royale (classic easy, ordinary, difficult; rozi easy, ordinary, difficult), "
       "6 team deathmatch, 7 deathmatch, 8 sandbox"},
      {"MinimumPlayer", Kind::Int, "players", "1", 0, 64,
       "players needed in the lobby, besides the server's own entry, before the match starts"},
      {"BotNumber", Kind::Int, "bots", "1", 0, 59, "bots per match"},
      {"UpdateTime", Kind::Float, "s", "1", 0, 60, "seconds between lobby checks (0: every frame)"},
      {"DisconnectTime", Kind::Float, "s", "5", 0, 600, "seconds between the end of a match and the end of hosting"},
      {"RestartTime", Kind::Float, "s", "5", 0, 600, "seconds between the end of hosting and the next lobby"},
      {"AutoRestart", Kind::Bool, "", "true", 0, 0, "host a new lobby after each match"},
      {"StartCountdown", Kind::Float, "s", "3", 0, 60, "seconds of the forced start countdown"},
      {"MaxConnections", Kind::Int, "connections", "32", 1, 4095, "most clients connected at once"},
      {"Matches", Kind::Int, "matches", "0", 0, 1000000, "stop after this many matches (0: no limit)"},
      {"OrchestratorReadySeconds", Kind::Float, "s", "30", 1, 600,
       "with an orchestrator: how long the ready call is retried while its sidecar starts"},
      {"TraceSeconds", Kind::Float, "s", "10", 0, 3600, "seconds between traffic lines (0: none)"},
      {"LogScreenHeight", Kind::Int, "px", "600", 20, 100000, "height of the server log's screen"},
      {"LogLineSize", Kind::Float, "px", "20", -1000, 1000, "height of one server log line (0 or less: 20)"},
  };
  return table;
}

namespace {

const ServerSetting* find(std::string_view name) {
  for (const ServerSetting& s : serverSettingTable())
    if (name == s.name) return &s;
  return nullptr;
}

// The checked value of `text` for setting `s`; an empty string on success, else why not.
std::string parseValue(const ServerSetting& s, std::string_view text, double& number) {
  switch (s.kind) {
    case Kind::Text:
      return {};
    case Kind::Bool:
      if (text == "true" || text == "1") number = 1;
      else if (text == "false" || text == "0") number = 0;
      else return "wants true or false";
      return {};
    case Kind::Int: {
      long long v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return "wants a whole number";
      if (v < s.min || v > s.max) return fmt::format("wants {:.0f} to {:.0f}", s.min, s.max);
      number = static_cast<double>(v);
      return {};
    }
    case Kind::Float: {
      std::string copy(text);
      char* end = nullptr;
      double v = std::strtod(copy.c_str(), &end);
      if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(v)) return "wants a number";
      if (v < s.min || v > s.max) return fmt::format("wants {:g} to {:g}", s.min, s.max);
      number = v;
      return {};
    }
  }
  return "unknown kind";
}

}  // namespace

ServerSettings::ServerSettings() {
  for (const ServerSetting& s : serverSettingTable()) {
    Value v;
    v.text = s.defaultValue;
    parseValue(s, v.text, v.number);
    values_[s.name] = v;
  }
}

bool ServerSettings::set(std::string_view name, std::string_view value, std::string& error) {
  const ServerSetting* s = find(name);
  if (!s) {
    error = fmt::format("no setting named \"{}\"", utf8::printable(name));
    return false;
  }
  double number = 0;
  std::string why = parseValue(*s, value, number);
  if (!why.empty()) {
    // A password is never repeated, not even when it is refused.
    std::string shown = s->kind == Kind::Text ? std::string() : " \"" + utf8::printable(value) + "\"";
    error = fmt::format("{}{}: {}", s->name, shown, why);
    return false;
  }
  Value& v = values_[s->name];
  v.text = std::string(value);
  v.number = number;
  return true;
}

bool ServerSettings::loadFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadText(ss.str(), path, error);
}

bool ServerSettings::loadText(const std::string& text, const std::string& path, std::string& error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + " is not a JSON object";
    return false;
  }
  ServerSettings next = *this;
  for (auto& [key, value] : j.items()) {
    if (key == "comment") continue;
    std::string text;
    if (value.is_string())
      text = value.get<std::string>();
    else if (value.is_boolean())
      text = value.get<bool>() ? "true" : "false";
    else if (value.is_number_integer())
      text = std::to_string(value.get<long long>());
    else if (value.is_number())
      text = fmt::format("{}", value.get<double>());
    else {
      error = fmt::format("{}: {} wants a number, a switch or a text", path, utf8::printable(key));
      return false;
    }
    std::string why;
    if (!next.set(key, text, why)) {
      error = path + ": " + why;
      return false;
    }
  }
  *this = std::move(next);
  return true;
}

std::string ServerSettings::environmentName(std::string_view name) {
  std::string out = "VALKOR_SERVER_";
  for (char c : name) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

bool ServerSettings::loadEnvironment(const std::function<const char*(const char*)>& getenv, std::string& error) {
  ServerSettings next = *this;
  for (const ServerSetting& s : serverSettingTable()) {
    std::string var = environmentName(s.name);
    const char* value = getenv(var.c_str());
    if (!value) continue;
    std::string why;
    if (!next.set(s.name, value, why)) {
      error = var + ": " + why;
      return false;
    }
  }
  *this = std::move(next);
  return true;
}

const std::string& ServerSettings::text(std::string_view name) const {
  static const std::string none;
  auto it = values_.find(name);
  return it == values_.end() ? none : it->second.text;
}

double ServerSettings::number(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second.number;
}

std::string ServerSettings::helpText() {
  std::string out;
  for (const ServerSetting& s : serverSettingTable()) {
    std::string bounds;
    if (s.kind == Kind::Int) bounds = fmt::format(", {:.0f} to {:.0f}", s.min, s.max);
    if (s.kind == Kind::Float) bounds = fmt::format(", {:g} to {:g}", s.min, s.max);
    if (s.kind == Kind::Bool) bounds = ", true or false";
    std::string unit = *s.unit ? fmt::format(" ({})", s.unit) : std::string();
    out += fmt::format("  {}{}: default \"{}\"{}; ${}\n      {}\n", s.name, unit, s.defaultValue, bounds,
                       environmentName(s.name), s.help);
  }
  return out;
}

void ServerSettings::applyTo(DedicatedManager* d, GameNetwork* net, ServerLog* log) const {
  if (d) {
    d->Online = flag("Online");
    d->ServerName = text("ServerName");
    d->ServerPassword = text("ServerPassword");
    d->SceneStartIndex = integer("SceneStartIndex");
    d->MinimumPlayer = integer("MinimumPlayer");
    d->BotNumber = integer("BotNumber");
    d->UpdateTime = static_cast<float>(number("UpdateTime"));
    d->DisconnectTime = static_cast<float>(number("DisconnectTime"));
    d->RestartTime = static_cast<float>(number("RestartTime"));
    d->AutoRestart = flag("AutoRestart");
  }
  if (net) {
    net->StartCountdown = static_cast<float>(number("StartCountdown"));
    net->maxConnections = integer("MaxConnections");
  }
  if (log) {
    log->screenHeight = integer("LogScreenHeight");
    log->linesize = static_cast<float>(number("LogLineSize"));
  }
}

}  // namespace valkor
