// valkor server: an unattended dedicated server. It hosts a lobby, starts the match once enough
// players are in it and ready, ends the hosting after the match and hosts a new lobby, until
// --matches matches were played. Under an orchestrator it plays one match and tells the
// orchestrator's local REST interface of every step. SIGTERM (or SIGINT) ends the match for every
// client with "server closing" and exits with 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "commands.h"
#include "engine/utf8.h"
#include "stop_signal.h"
#include "game/core/enums.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/match/players_manager.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/network_tracer.h"
#include "game/netgame/orchestrator_link.h"
#include "game/netgame/server_log.h"
#include "game/netgame/server_settings.h"
#include "game/session/session.h"
#include "net/enet_transport.h"
#include "net/network_manager.h"
#include "run_loop.h"
#include "timeline_printer.h"

namespace valkor {

namespace {

// Real seconds the server waits for the orchestrator's shutdown call once its match is over.
constexpr double kShutdownWait = 6;

// The command line as typed. Empty strings and -1 mean "not given", which leaves the value from
// the settings file or the environment in force.
struct ServerArgs {
  std::string config;
  std::string listen;
  int matches = -1;  // -1: from the settings
  std::vector<std::string> sets;
  std::string orchestrator;
  std::string dataDir;
  uint64_t seed = 1;
  double maxSeconds = 0;
};

// Only the exact value "agones" counts. runServer asks this only when --orchestrator wasn't given.
bool orchestratedByEnvironment() {
  const char* env = std::getenv("VALKOR_ORCHESTRATOR");
  return env && std::string(env) == "agones";
}

std::string sidecarUrl() {
  std::string port = "9358";
  // A variable that is set but empty counts as unset and keeps the default port.
  if (const char* env = std::getenv("AGONES_SDK_HTTP_PORT"); env && *env) port = env;
  return "http://localhost:" + port;
}

// Prints every refused value; true when there was none.
bool reportSettingErrors(const std::vector<std::string>& errors) {
  for (const std::string& e : errors) std::fprintf(stderr, "valkor server: %s\n", e.c_str());
  return errors.empty();
}

// Returns 2 when a setting, the listen address or the content is refused, 1 when the server could
// not do its work, and 0 after a normal end or a stop signal.
int runServer(const ServerArgs& a) {
  using namespace tunable;
  Tunables settings = serverSettings();
  std::string error;
  std::string config = a.config;
  if (config.empty()) {
    std::string shipped = a.dataDir + "/server.json";
    // Opened only to see whether it is there. A missing shipped file is no error, and the built-in
    // settings then stand.
    if (std::FILE* f = std::fopen(shipped.c_str(), "r")) {
      std::fclose(f);
      config = shipped;
    }
  }
  // The file, then the environment, then the flags; a server with any refused value does not start.
  if (!config.empty() && !reportSettingErrors(settings.readSettingsFile(config))) return 2;
  if (!reportSettingErrors(settings.readEnvironment())) return 2;
  std::vector<std::string> flagErrors;
  // Refusals are collected and not returned at once, so one start reports every wrong flag.
  auto setFlag = [&](const TunableDef& def, const std::string& value) {
    if (!settings.set(def.name, value, error)) flagErrors.push_back(error);
  };
  if (!a.listen.empty()) setFlag(kListen, a.listen);
  // 0 is a real value here (no limit), so the test is for -1 and not for zero.
  if (a.matches >= 0) setFlag(kMatches, std::to_string(a.matches));
  // Runs after the dedicated flags, so --set wins when both name the same setting: `--matches 2
  // --set Matches=3` plays 3.
  for (const std::string& s : a.sets) {
    if (s.find('=') == std::string::npos)
      flagErrors.push_back(fmt::format("--set wants NAME=VALUE, got \"{}\"", s));
    else
      for (std::string& e : settings.assign(s)) flagErrors.push_back(std::move(e));
  }
  if (!reportSettingErrors(flagErrors)) return 2;
  // The flag goes before the environment, so `--orchestrator none` turns the link off even when
  // the variable asks for it.
  bool orchestrated = a.orchestrator == "agones" || (a.orchestrator.empty() && orchestratedByEnvironment());
  if (orchestrated) {
    // One match per process: the orchestrator starts a fresh one for the next.
    settings.set(kMatches.name, "1", error);
    // Set last of all, so these two override the file, the environment and the flags; `--matches
    // 5` still plays one match here.
    settings.set(kAutoRestart.name, "false", error);
  }
  auto listenAt = Address::parse(settings.text(kListen));
  if (!listenAt) {
    std::fprintf(stderr, "valkor server: Listen wants HOST:PORT, got \"%s\"\n", utf8::printable(settings.text(kListen)).c_str());
    return 2;
  }

  ContentData data;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor server: %s\n", error.c_str());
    return 2;
  }

  SessionOptions so;
  int level = settings.getInt(kSceneStartIndex);
  // A level of 6 or more leaves the mode at its default.
  if (level < 6) so.mode = static_cast<ModelState>(level);
  so.seed = a.seed;
  so.realtime = true;
  so.name = "server";
  so.headlessPlayer = false;
  // Output to a pipe or file is otherwise held back in large blocks. Line buffering lets a log
  // reader see each line as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Session session(data, so);
  World& w = session.world();
  TimelinePrinter printer(w, stdout, true);
  RunLoop loop(w, true);

  // Placings and winner of the match in play, for its summary.
  struct Placing {
    int rank;
    std::string name;
  };
  std::vector<Placing> placings;
  std::string winner;
  Timeline::of(w).subscribe([&](const TimelineEntry& e) {
    // Added in the order of the deaths, which is also the order the summary prints.
    if (auto* d = e.as<events::Death>()) placings.push_back({d->rank, d->name});
    if (auto* b = e.as<events::BattleEnd>()) winner = b->winner.empty() ? "none" : quote(b->winner);
    if (auto* s = e.as<events::BattleStart>()) {
      (void)s;
      // Cleared at the start of a match and not at its end, so the results are still there when
      // the loop below prints them.
      placings.clear();
      winner.clear();
    }
  });

  DedicatedManager* dedicated = nullptr;
  OrchestratorLink* orchestrator = nullptr;
  // With port 0 the system picks one, say 50123. The first successful listen stores it here, and
  // later lobbies ask for 50123 again. The factory holds this by reference, so it must live as
  // long as the loop.
  uint16_t boundPort = listenAt->port;
  bool announced = false;
  {
    WorldScope scope(w);
    Valkor& v = Valkor::of(w);
    GameNetwork* net = v.gameNetwork.get();
    if (!net) {
      std::fprintf(stderr, "valkor server: no network service\n");
      return 1;
    }
    net->IsDedicatedServer = true;
    net->networkAddress = listenAt->host;
    net->networkPort = listenAt->port;
    // Every lobby listens on the port the first one was given, so clients find the server again.
    net->listenerFactory = [&](std::string& why) -> std::unique_ptr<Transport> {
      Address at = *listenAt;
      at.port = boundPort;
      auto t = enetListen(at, static_cast<size_t>(settings.getInt(kMaxConnections)), why);
      // A failed listen leaves `announced` false, so the next success still records and prints the
      // port.
      if (t && !announced) {
        announced = true;
        boundPort = t->localAddress().port;
        std::printf("listening %s\n", t->localAddress().toString().c_str());
      }
      return t;
    };
    SceneObject* host = w.createObject("DedicatedServer");
    // The components added below have to live through the scene changes between lobby and match.
    w.dontDestroyOnLoad(host);
    auto* log = host->addComponent<ServerLog>();
    host->addComponent<NetworkTracer>();
    dedicated = host->addComponent<DedicatedManager>();
    applyServerSettings(settings, dedicated, net, log);
    if (orchestrated) {
      orchestrator = host->addComponent<OrchestratorLink>();
      orchestrator->BaseUrl = sidecarUrl();
      orchestrator->ReadyTimeout = static_cast<float>(settings.get(kOrchestratorReadySeconds));
    }
  }

  installStopSignals();

  double traceEvery = settings.get(kTraceSeconds);
  double nextTrace = w.time().realtimeSinceStartup + traceEvery;
  int matchesLimit = settings.getInt(kMatches);
  int summarised = 0;
  double shutdownSince = -1;
  int exitCode = 0;
  while (true) {
    loop.frame();
    double now = w.time().realtimeSinceStartup;
    if (stopSignal()) {
      WorldScope scope(w);
      ServerLog::write(w, "server closing");
      if (GameNetwork* net = Valkor::of(w).gameNetwork.get()) net->DisconnectAll("server closing");
      break;
    }
    if (traceEvery > 0 && now >= nextTrace) {
      // Counted from now and not from the last due time, so a long stall is followed by one
      // traffic line and not a burst.
      nextTrace = now + traceEvery;
      if (NetworkTracer* t = NetworkTracer::instance(w); t && !t->Detail.empty()) printer.line("traffic", t->Detail);
    }
    // matchesOver only tells how many matches have ended; comparing it with the number already
    // printed gives each new end one summary.
    if (dedicated->matchesOver > summarised) {
      summarised = dedicated->matchesOver;
      printer.summary(fmt::format("match {}: winner {}", summarised, winner.empty() ? "none" : winner));
      for (const Placing& p : placings) printer.summary(fmt::format("placing: {} {}", p.rank, quote(p.name)));
      if (NetworkGameplayManager* c = session.controller(); c && c->playersManager)
        printer.summary("players: " + c->playersManager->PlayersData.get());
    }
    if (orchestrator && orchestrator->failed) {
      std::fprintf(stderr, "valkor server: the orchestrator at %s did not take the ready call\n",
                   orchestrator->BaseUrl.c_str());
      exitCode = 1;
      break;
    }
    // The match limit alone doesn't end the loop. Hosting must have stopped too, so the last match
    // is wound down by the usual frames first.
    bool hostingStopped = !NetworkManager::of(w).active();
    bool enough = matchesLimit > 0 && dedicated->matchesOver >= matchesLimit && hostingStopped;
    // Idle before any match has ended means that hosting failed. This has to come before the tests
    // below, which take idle for a normal end and would exit with 0.
    if (dedicated->idle && dedicated->matchesOver == 0) {
      std::fprintf(stderr, "valkor server: cannot host\n");
      exitCode = 1;
      break;
    }
    if (orchestrator && (enough || dedicated->idle)) {
      WorldScope scope(w);
      orchestrator->Shutdown();
      // Keeps the time of the first request. If that was at 100, the loop ends when the link
      // reports done, or at the first frame past 106.
      if (shutdownSince < 0) shutdownSince = now;
      if (orchestrator->done || now - shutdownSince > kShutdownWait) break;
      // Back to the top for another frame, so the world keeps running while the server waits for
      // the answer.
      continue;
    }
    if (enough || dedicated->idle) break;
    if (a.maxSeconds > 0 && now >= a.maxSeconds) {
      WorldScope scope(w);
      if (GameNetwork* net = Valkor::of(w).gameNetwork.get()) net->DisconnectAll("server stopped");
      break;
    }
  }
  // Every way out of the loop comes through here, so the count is printed after failures and stop
  // signals too.
  printer.summary(fmt::format("matches: {}", dedicated->matchesOver));
  {
    WorldScope scope(w);
    // The network is stopped while the session and its world still exist; both go when this
    // function returns.
    NetworkManager::of(w).stop();
  }
  std::fflush(stdout);
  return exitCode;
}

}  // namespace

void addServerCommand(CLI::App& app, int& exitCode) {
  // Shared because the callback runs during parsing, after this function has returned. `exitCode`
  // is held by reference, so the caller must keep it alive until then.
  auto args = std::make_shared<ServerArgs>();
  // Filled in before the options are added, so that the help text can show it as the default.
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand("server", "Run an unattended dedicated server: lobby, match, restart");
  cmd->add_option("--config", args->config, "settings file (default: server.json in --data when present)")
      ->check(CLI::ExistingFile);
  cmd->add_option("--listen", args->listen, "HOST:PORT to listen on (the Listen setting)");
  cmd->add_option("--matches", args->matches, "stop after this many matches, 0 for no limit (the Matches setting)")
      ->check(CLI::Range(0, 1000000));
  cmd->add_option("--set", args->sets, "NAME=VALUE: any setting below; overrides the file and the environment");
  cmd->add_option("--orchestrator", args->orchestrator,
                  "agones: report to the orchestrator's local REST interface (also VALKOR_ORCHESTRATOR=agones)")
      ->check(CLI::IsMember({"agones", "none"}));
  cmd->add_option("--seed", args->seed, "seed of the server's world")->check(seedNumber())->capture_default_str();
  cmd->add_option("--max-seconds", args->maxSeconds, "stop after this many real seconds (0: no limit)")
      ->check(seconds(true))
      ->capture_default_str();
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->footer("Settings (file < $VALKOR_SERVER_<NAME> < flags):\n" + serverSettings().help());
  cmd->callback([args, &exitCode] { exitCode = runServer(*args); });
}

}  // namespace valkor
