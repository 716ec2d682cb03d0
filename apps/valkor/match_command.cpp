#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "commands.h"
#include "engine/navmesh_cache.h"
#include "game/session/session.h"
#include "game/core/timeline.h"
#include "game/core/game_manager.h"
#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/hud/hud_state.h"
#include "game/match/player_data.h"
#include "game/match/players_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/game_network.h"
#include "game/ui/pause_holds.h"
#include "net/enet_transport.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "pilot.h"
#include "engine/utf8.h"
#include "platform_options.h"
#include "recording_setup.h"
#include "run_loop.h"
#include "scenario.h"
#include "spectator_server.h"
#include "timeline_printer.h"

namespace valkor {

std::string defaultDataDir() {
  if (const char* env = std::getenv("VALKOR_DATA"); env && *env) return env;
  return VALKOR_DATA_DIR;
}

namespace {

constexpr int kMaxListenPeers = 32;

struct MatchArgs {
  std::string mode = "classic";
  std::string team = "a";
  std::string difficulty = "easy";
  int players = 20;
  uint64_t seed = 1;
  double maxSeconds = 1800;
  std::string listen;
  int waitClients = 1;
  double waitSeconds = 5;
  bool realtime = false;
  bool verbose = false;
  std::string dataDir;
  PlatformOptions platform;
  std::string scenario;
  std::vector<std::string> tunables;
  PilotOptions pilot;
  double hudEvery = 0;  // 0: never
  std::string until = "player";
  std::string offers = "accept";
  std::string record;
  std::string spectate;
  int viewers = SpectatorServer::kDefaultViewers;
  std::string navCache;  // empty: the default; "off": none
};

// Where built navigation meshes are kept between runs: --nav-cache, else none with --no-profile
// (it writes nothing to disk) or --profile (a run kept apart from the user's own), else
// "$XDG_CACHE_HOME/valkor" when that is an absolute path, else "~/.cache/valkor"; empty for none.
std::filesystem::path navCacheDir(const MatchArgs& a) {
  if (a.navCache == "off") return {};
  if (!a.navCache.empty()) return a.navCache;
  if (a.platform.inMemory || !a.platform.profile.empty()) return {};
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x && std::filesystem::path(x).is_absolute())
    return std::filesystem::path(x) / "valkor";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "valkor";
  return {};
}

// The levels of the modes beside battle royale, by --mode.
int modeLevel(const std::string& mode) {
  if (mode == "tdm") return content::kTdmLevel;
  if (mode == "dm") return content::kDmLevel;
  if (mode == "sandbox") return content::kSandboxLevel;
  return -1;
}

int runMatch(const MatchArgs& a) {
  int level = modeLevel(a.mode);
  // The other modes keep the difficulty's per-hit cap of the classic mode.
  auto mode = modelStateFrom(level >= 0 ? "classic" : a.mode, a.difficulty);
  if (!mode) {
    std::fprintf(stderr, "valkor match: unknown mode or difficulty\n");
    return 2;
  }
  ContentData data;
  std::string error;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor match: %s\n", error.c_str());
    return 2;
  }
  NavMeshCache::shared().setDirectory(navCacheDir(a));
  std::vector<ScenarioEvent> scenario;
  if (!a.scenario.empty() && !loadScenario(a.scenario, scenario, error)) {
    std::fprintf(stderr, "valkor match: scenario %s\n", error.c_str());
    return 2;
  }

  std::unique_ptr<Transport> listener;
  std::optional<Address> listenAt;
  if (!a.listen.empty()) {
    listenAt = Address::parse(a.listen);
    if (!listenAt) {
      std::fprintf(stderr, "valkor match: --listen wants HOST:PORT, got \"%s\"\n", a.listen.c_str());
      return 2;
    }
    listener = enetListen(*listenAt, kMaxListenPeers, error);
    if (!listener) {
      std::fprintf(stderr, "valkor match: cannot listen on %s: %s\n", a.listen.c_str(), error.c_str());
      return 1;
    }
  }
  std::unique_ptr<SpectatorServer> spectator;
  if (!a.spectate.empty()) {
    auto at = Address::parse(a.spectate);
    if (!at) {
      std::fprintf(stderr, "valkor match: --spectate wants HOST:PORT, got \"%s\"\n", utf8::printable(a.spectate).c_str());
      return 2;
    }
    spectator = std::make_unique<SpectatorServer>(data.map, a.viewers, false);
    if (!spectator->start(*at, error)) {
      std::fprintf(stderr, "valkor match: cannot serve the spectator page on %s: %s\n", a.spectate.c_str(), error.c_str());
      return 1;
    }
  }
  MemoryNetwork memory(a.seed);
  if (!listener) listener = memory.listen("local");

  SessionOptions so;
  so.mode = *mode;
  so.players = a.players;
  so.seed = a.seed;
  so.level = level;
  so.team = a.team == "b" ? 2 : 1;
  so.realtime = a.realtime || listenAt.has_value() || spectator != nullptr;
  so.policy.answerResults = true;
  so.policy.offers = offerPolicyOf(a.offers).value_or(OfferPolicy::Accept);
  std::shared_ptr<DesktopPlugin> plugin;
  if (!a.platform.open(a.dataDir, so.prefs, plugin, error)) {
    std::fprintf(stderr, "valkor %s: %s\n", "match", error.c_str());
    return 2;
  }
  so.plugin = plugin;
  if (!a.record.empty()) recordFromFirstFrame(so, so.realtime);
  // A paced run is watched as it goes: every line leaves at once.
  if (so.realtime) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Session session(data, so);
  World& w = session.world();
  // The server's tunables: the environment first, then the flags; a refused value keeps the one
  // before it.
  {
    Tunables& t = NetworkManager::of(w).tunables();
    std::vector<std::string> errors = t.readEnvironment();
    for (const std::string& assignment : a.tunables)
      for (std::string& e : t.assign(assignment)) errors.push_back(std::move(e));
    for (const std::string& e : errors) std::fprintf(stderr, "valkor match: %s\n", e.c_str());
  }
  Recorder* recorder = Recorder::find(w);
  if (recorder) {
    RecordingHeader header;
    std::vector<std::pair<std::string, std::string>> options = {
        {"command", "match"}, {"mode", a.mode}, {"difficulty", a.difficulty}, {"players", std::to_string(a.players)},
        {"seed", std::to_string(a.seed)}, {"max-seconds", fmt::format("{}", a.maxSeconds)}};
    if (!makeRecordingHeader(w, a.dataDir, true, a.seed, std::move(options), header, error) ||
        !recorder->open(a.record, header)) {
      std::fprintf(stderr, "valkor match: cannot record: %s\n",
                   utf8::printable(error.empty() ? recorder->error() : error).c_str());
      return 1;
    }
  }
  struct CloseRecording {
    Recorder* r;
    ~CloseRecording() {
      if (r && !r->close()) std::fprintf(stderr, "valkor match: recording: %s\n", utf8::printable(r->error()).c_str());
    }
  } closeRecording{recorder};
  TimelinePrinter printer(w, stdout, a.verbose);
  observeOnTimeline(*plugin, w, recorder);
  RunLoop loop(w, so.realtime);
  PilotRun pilot(w, a.pilot, a.seed, content::kBattleScene, [&printer](const std::string& l) { printer.summary(l); });
  if (!pilot.start(error)) {
    std::fprintf(stderr, "valkor match: %s\n", error.c_str());
    return 2;
  }
  pilot.attach(loop);
  std::unique_ptr<SpectatorTracker> tracker;
  double lastPublish = -1;
  SpectatorState watched;
  // About ten states a second for the page while someone watches: gathered and encoded here, on
  // the main thread.
  auto frame = [&] {
    loop.frame();
    if (!spectator || spectator->viewers() == 0) return;
    double now = w.time().realtimeSinceStartup;
    if (lastPublish >= 0 && now - lastPublish < 0.1) return;
    lastPublish = now;
    tracker->gather(watched);
    spectator->publish(watched);
  };
  if (spectator) {
    tracker = std::make_unique<SpectatorTracker>(w);
    std::printf("spectate http://%s/\n", spectator->address().toString().c_str());
    std::fflush(stdout);
  }
  if (!scenario.empty()) {
    WorldScope scope(w);
    auto* player = w.createObject("Scenario")->addComponent<ScenarioPlayer>();
    player->events = std::move(scenario);
    player->scene = content::kBattleScene;
    // The local player's lines go through the input seam, fed before each frame like the hands'.
    Ref<ScenarioPlayer> ref = player;
    loop.beforeFrame = [feed = std::move(loop.beforeFrame), ref] {
      if (feed) feed();
      if (ScenarioPlayer* s = ref.get()) s->beforeFrame();
    };
  }

  // Placings as the match reports them, for the summary.
  struct Placing {
    int rank;
    std::string name;
    double time;
  };
  std::vector<Placing> placings;
  std::string winner;
  // Kills by character (as the timeline prints names, in the order they first appear) and deaths
  // by cause; a victim's repeated notices of one death in one frame count once.
  std::vector<std::pair<std::string, int>> kills;
  auto killsOf = [&kills](const std::string& name) -> int& {
    for (auto& [n, k] : kills)
      if (n == name) return k;
    return kills.emplace_back(name, 0).second;
  };
  int combatDeaths = 0, zoneDeaths = 0;
  std::string lastVictim;
  uint64_t lastKillFrame = ~uint64_t{0};
  Timeline::of(w).subscribe([&](const TimelineEntry& e) {
    if (auto* b = e.as<events::BotSpawned>()) killsOf(quote(b->name));
    if (auto* k = e.as<events::Kill>()) {
      std::string victim = quote(k->victim);
      // Characters only: a treasure box or a breakable broken by a shot is no death.
      PlayerManager* pm = Valkor::of(w).playerManager.get();
      CharacterSystem* me = pm ? pm->PlayingCharacter.get() : nullptr;
      bool character = (me && victim == quote(me->timelineName())) ||
                       std::any_of(kills.begin(), kills.end(), [&](const auto& n) { return n.first == victim; });
      if (!character) return;
      if (victim == lastVictim && w.time().frameCount == lastKillFrame) return;
      lastVictim = victim;
      lastKillFrame = w.time().frameCount;
      killsOf(victim);
      if (k->by == "zone") {
        ++zoneDeaths;
      } else {
        ++combatDeaths;
        std::string killer = k->killerId != -1 ? quote(k->killer) : k->by;
        if (!killer.empty()) ++killsOf(killer);
      }
    }
    if (auto* d = e.as<events::Death>()) placings.push_back({d->rank, d->name, w.time().timeSinceLevelLoad});
    if (auto* b = e.as<events::BattleEnd>()) winner = b->winner.empty() ? "none" : quote(b->winner);
  });

  if (listenAt) {
    std::printf("listening %s\n", listener->localAddress().toString().c_str());
    std::fflush(stdout);
  }
  if (!session.host(std::move(listener), listenAt.has_value())) {
    std::fprintf(stderr, "valkor match: cannot start the host\n");
    return 1;
  }
  if (recorder) {
    GameManager* gm = Valkor::of(w).gameManager.get();
    if (!recorder->recordHost(gm ? gm->UserID : "", gm ? gm->UserName : "")) {
      std::fprintf(stderr, "valkor match: cannot record: the host has no server\n");
      return 1;
    }
  }
  if (listenAt) {
    // The lobby: clients join before the battle scene loads, so they see it from its start.
    NetworkManager& net = NetworkManager::of(w);
    auto readyClients = [&] {
      int n = 0;
      for (NetConnection* c : net.connections())
        if (!c->isLocal && !c->recording && c->ready) ++n;
      return n;
    };
    double until = w.time().realtimeSinceStartup + a.waitSeconds;
    while (readyClients() < a.waitClients && w.time().realtimeSinceStartup < until) frame();
    printer.summary(fmt::format("clients: {}", readyClients()));
    session.startBattle();
  }

  auto wallStart = std::chrono::steady_clock::now();
  double startGame = w.time().time;
  uint64_t startFrames = w.time().frameCount;
  // Pauses (offers, the end screens) stop game time, so real time bounds the loop as well.
  double realLimit = w.time().realtimeSinceStartup + a.maxSeconds * 2 + 300;
  // The HUD as the player sees it, every hudEvery game seconds of the battle scene.
  double nextHud = a.hudEvery;
  auto printHud = [&] {
    if (a.hudEvery <= 0 || w.activeScene() != content::kBattleScene) return;
    double t = w.time().timeSinceLevelLoad;
    if (t + 1e-9 < nextHud) return;
    printer.unhashed("hud-state", hudStateJson(w));
    nextHud = (std::floor(t / a.hudEvery + 1e-9) + 1) * a.hudEvery;
  };
  while (!session.matchOver() && w.time().timeSinceLevelLoad < a.maxSeconds &&
         w.time().realtimeSinceStartup < realLimit && !SpectatorServer::stopRequested()) {
    frame();
    printHud();
  }
  // The headless player answers the result screen (no revive, a plain settlement) so that its
  // values are final; it stays on the screen.
  if (HeadlessPlayer* player = session.headlessPlayer(); player && session.matchOver()) {
    double settleLimit = w.time().realtimeSinceStartup + 120;
    while (!player->resultSettled() && w.time().realtimeSinceStartup < settleLimit) loop.frame();
  }
  // --until battle: the player's match is over; its character leaves as a leaving client's would
  // and the others fight on at time scale 1 until the battle has its winner.
  if (a.until == "battle" && session.matchOver()) {
    auto* br = dynamic_cast<BattleRoyaleGamePlay*>(session.controller());
    GameNetwork* gn = Valkor::of(w).gameNetwork.get();
    NetConnection* local = nullptr;
    for (NetConnection* conn : NetworkManager::of(w).connections())
      if (conn->isLocal) local = conn;
    if (br && br->isServer() && gn && local && !br->IsBattleEnded) {
      {
        WorldScope scope(w);
        SceneObject* own = local->playerObject.get();
        if (NetworkManager::of(w).onServerDisconnect) NetworkManager::of(w).onServerDisconnect(*local);
        if (own) w.destroy(own);
      }
      // The character goes at the end of a frame: one more, still paused, takes it away before
      // the others play on, so that no shot of theirs finds it and kills it a second time.
      frame();
      {
        WorldScope scope(w);
        PauseHolds::of(w).clear(w);
        w.time().timeScale = 1;
      }
      while (!br->IsBattleEnded && w.time().timeSinceLevelLoad < a.maxSeconds &&
             w.time().realtimeSinceStartup < realLimit && !SpectatorServer::stopRequested()) {
        frame();
        printHud();
        if (!session.controller()) break;
      }
    }
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  NetworkGameplayManager* c = session.controller();
  // Deaths of the last frame are counted at the start of the next one, which does not come.
  if (auto* br = dynamic_cast<BattleRoyaleGamePlay*>(c); br && br->isServer()) {
    WorldScope scope(w);
    br->countAlive();
  }
  printer.summary(resultLine(session));
  printer.summary(resultScreenLine(w));
  double simulated = w.time().time - startGame;
  printer.summary(fmt::format("simulated: {:.2f} game seconds, {} frames", simulated, w.time().frameCount - startFrames));
  if (!so.realtime && wall > 0)
    printer.summary(fmt::format("speed: {:.0f}x real time ({:.3f} s)", simulated / wall, wall));
  if (c && c->playersManager) printer.summary("players: " + c->playersManager->PlayersData.get());
  // The modes without a winner end at the time limit with their score table.
  if (level >= 0 && c && c->playersManager)
    for (const PlayerData& p : c->playersManager->PlayerList)
      printer.summary(fmt::format("score: {} team {} kills {} deaths {}", quote(p.Name), quote(p.Team), p.Score, p.Dead));
  for (const Placing& p : placings) printer.summary(fmt::format("placing: {} {} {:.2f}", p.rank, quote(p.name), p.time));
  if (!winner.empty()) printer.summary("winner: " + winner);
  for (const auto& [name, n] : kills) printer.summary(fmt::format("kills: {} {}", name, n));
  printer.summary(fmt::format("deaths: combat {} zone {}", combatDeaths, zoneDeaths));
  printer.summary("digest: " + printer.digest());
  // Tell remote clients the match is over before the process goes.
  NetworkManager::of(w).stop();
  return 0;
}

}  // namespace

void addMatchCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<MatchArgs>();
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand("match", "Play a headless battle-royale match as host and print its timeline");
  cmd->add_option("--offers", args->offers,
                  "how the player answers the match's offers: accept (watch the advertisement), coins (pay with coins "
                  "first) or decline")
      ->check(CLI::IsMember({"accept", "coins", "decline"}))
      ->capture_default_str();
  cmd->add_option("--mode", args->mode, "classic or rozi (battle royale), tdm (team deathmatch), dm (deathmatch) or sandbox")
      ->check(CLI::IsMember({"classic", "rozi", "tdm", "dm", "sandbox"}))
      ->capture_default_str();
  cmd->add_option("--team", args->team, "tdm, dm: the team picked on the team menu, a or b")
      ->check(CLI::IsMember({"a", "b"}))
      ->capture_default_str();
  cmd->add_option("--difficulty", args->difficulty, "easy, ordinary or difficult")
      ->check(CLI::IsMember({"easy", "ordinary", "difficult"}))
      ->capture_default_str();
  cmd->add_option("--players", args->players, "characters in the match: 20, 40 or 60")
      ->check(CLI::IsMember({20, 40, 60}))
      ->capture_default_str();
  cmd->add_option("--seed", args->seed, "seed of the match; the same seed plays the same match")
      ->check(seedNumber())
      ->capture_default_str();
  cmd->add_option("--until", args->until,
                  "player: stop when the player's match ends; battle: then play on without the player until one "
                  "character is left")
      ->check(CLI::IsMember({"player", "battle"}))
      ->capture_default_str();
  cmd->add_option("--max-seconds", args->maxSeconds, "stop after this many game seconds (tdm, dm, sandbox: 300 unless given)")
      ->check(seconds(false))
      ->capture_default_str();
  cmd->add_option("--listen", args->listen, "host for remote clients on HOST:PORT (port 0: any); implies --realtime");
  cmd->add_option("--wait-clients", args->waitClients, "with --listen: clients to wait for before the battle")
      ->check(CLI::Range(0, kMaxListenPeers))
      ->capture_default_str();
  cmd->add_option("--wait-seconds", args->waitSeconds, "with --listen: longest wait for them, in seconds")
      ->check(seconds(true))
      ->capture_default_str();
  cmd->add_option("--record", args->record,
                  "record the match as a joined client sees it, plus the host's deaths and placings, to FILE");
  cmd->add_option("--spectate", args->spectate, "serve the spectator page on HOST:PORT (127.0.0.1 keeps it local); implies --realtime");
  cmd->add_option("--viewers", args->viewers, "with --spectate: viewers at most; more are refused")
      ->check(CLI::Range(1, SpectatorServer::kMaxViewers))
      ->capture_default_str();
  cmd->add_flag("--realtime", args->realtime, "pace the match at 60 frames per second instead of as fast as possible");
  cmd->add_flag("--verbose,-v", args->verbose, "also print the game's log lines");
  cmd->add_option("--scenario", args->scenario,
                  "scripted events, one a line: \"<seconds> damage <character> <amount> <attacker id>\", \"<seconds> spawn <name>\" or \"<seconds> chat <character> <text in double quotes>\"")
      ->check(CLI::ExistingFile);
  cmd->add_option("--tunable", args->tunables,
                  "a server tunable NAME=VALUE, such as net.peers_per_address=16 (repeatable; also read from "
                  "VALKOR_NET_PEERS_PER_ADDRESS and the like)");
  args->pilot.add(*cmd, true);
  cmd->add_option("--hud-every", args->hudEvery,
                  "print the HUD as the player sees it every S game seconds (\"hud-state {...}\", one line of JSON)")
      ->check(seconds(false));
  args->platform.add(*cmd, true, "none");
  cmd->add_option("--nav-cache", args->navCache,
                  "keep the bots' navigation meshes in DIR between runs, so that an unchanged map is built once "
                  "(default: $XDG_CACHE_HOME/valkor or ~/.cache/valkor; none with --profile or --no-profile; off: none)");
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, cmd, &exitCode] {
    MatchArgs a = *args;
    if (modeLevel(a.mode) >= 0 && cmd->count("--max-seconds") == 0) a.maxSeconds = 300;
    exitCode = runMatch(a);
  });
}

}  // namespace valkor
