#pragma once
// The settings of a dedicated server, declared once each as tunables (engine/tunable.h): name,
// unit, default, bounds and meaning. Values come from the defaults, then the settings file (a
// JSON object of name: value), then the environment (VALKOR_SERVER_<NAME>, the name in capitals),
// then the command line, each overriding the one before. Every value is checked against its kind
// and bounds wherever it comes from; a bad one is refused with a message naming the setting and
// where it came from, and the value before it stays.

#include <vector>

#include "engine/tunable.h"

namespace valkor {

class DedicatedManager;
class GameNetwork;
class ServerLog;

namespace tunable {

inline constexpr TunableDef kListen =
    textTunable("Listen", "HOST:PORT", "0.0.0.0:7777", "address and UDP port the server listens on (port 0: any free port)");
inline constexpr TunableDef kOnline = switchTunable(
    "Online", false,
    "host through the online matchmaking service instead of the local network (not available: hosting fails)");
inline constexpr TunableDef kServerName =
    textTunable("ServerName", "", "Valkor BG dedicated server", "name of the hosted match");
inline constexpr TunableDef kServerPassword =
    textTunable("ServerPassword", "", "", "password of the hosted match (never logged)");
inline constexpr TunableDef kSceneStartIndex{
    "SceneStartIndex", "level", 0, 0, 99,
    "level to host: 0-5 battle royale (classic easy, ordinary, difficult; rozi easy, ordinary, difficult), "
    "6 team deathmatch, 7 deathmatch, 8 sandbox",
    true};
inline constexpr TunableDef kMinimumPlayer{"MinimumPlayer", "players", 1, 0, 64,
                                           "players needed in the lobby, besides the server's own entry, before the match starts",
                                           true};
inline constexpr TunableDef kBotNumber{"BotNumber", "bots", 1, 0, 59, "bots per match", true};
inline constexpr TunableDef kUpdateTime{"UpdateTime", "s", 1, 0, 60, "seconds between lobby checks (0: every frame)"};
inline constexpr TunableDef kDisconnectTime{"DisconnectTime", "s", 5, 0, 600,
                                            "seconds between the end of a match and the end of hosting"};
inline constexpr TunableDef kRestartTime{"RestartTime", "s", 5, 0, 600,
                                         "seconds between the end of hosting and the next lobby"};
inline constexpr TunableDef kAutoRestart = switchTunable("AutoRestart", true, "host a new lobby after each match");
inline constexpr TunableDef kStartCountdown{"StartCountdown", "s", 3, 0, 60, "seconds of the forced start countdown"};
inline constexpr TunableDef kMaxConnections{"MaxConnections", "connections", 32, 1, 4095,
                                            "most clients connected at once", true};
inline constexpr TunableDef kMatches{"Matches", "matches", 0, 0, 1000000, "stop after this many matches (0: no limit)",
                                     true};
inline constexpr TunableDef kOrchestratorReadySeconds{
    "OrchestratorReadySeconds", "s", 30, 1, 600,
    "with an orchestrator: how long the ready call is retried while its sidecar starts"};
inline constexpr TunableDef kTraceSeconds{"TraceSeconds", "s", 10, 0, 3600, "seconds between traffic lines (0: none)"};
inline constexpr TunableDef kLogScreenHeight{"LogScreenHeight", "px", 600, 20, 100000,
                                             "height of the server log's screen", true};
inline constexpr TunableDef kLogLineSize{"LogLineSize", "px", 20, -1000, 1000,
                                         "height of one server log line (0 or less: 20)"};

// Every setting, in the order --help lists them.
inline std::vector<const TunableDef*> serverTunables() {
  return {&kListen,      &kOnline,          &kServerName,     &kServerPassword, &kSceneStartIndex,
          &kMinimumPlayer, &kBotNumber,     &kUpdateTime,     &kDisconnectTime, &kRestartTime,
          &kAutoRestart, &kStartCountdown,  &kMaxConnections, &kMatches,        &kOrchestratorReadySeconds,
          &kTraceSeconds, &kLogScreenHeight, &kLogLineSize};
}

}  // namespace tunable

// The server's settings at their defaults, read from VALKOR_SERVER_<NAME> in the environment.
inline Tunables serverSettings() { return Tunables(tunable::serverTunables(), "server"); }

// Puts the settings onto the server's components (each may be null).
void applyServerSettings(const Tunables& settings, DedicatedManager* dedicated, GameNetwork* net, ServerLog* log);

}  // namespace valkor
