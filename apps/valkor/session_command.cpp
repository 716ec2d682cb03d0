// valkor session: the menu-to-match loop. The run starts in the menu scene; the headless player
// starts a single-player match from it, answers each result screen by its policy, plays again
// after every match but the last and quits after the last. One summary per match, the profile's
// coin balance at the end.

#include <cstdio>

#include <fmt/format.h>

#include "commands.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "game/session/session.h"
#include "net/enet_transport.h"
#include "net/memory_transport.h"
#include "pilot.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "platform_options.h"
#include "run_loop.h"
#include "timeline_printer.h"

namespace valkor {

namespace {

constexpr int kMaxMatches = 1000;
constexpr int kMaxListenPeers = 32;

struct SessionArgs {
  int matches = 1;
  std::string revive = "no";
  std::string settle = "plain";
  std::string offers = "accept";
  uint64_t seed = 1;
  double maxSeconds = 1800;
  bool verbose = false;
  std::string listen;
  std::string dataDir;
  PlatformOptions platform;
  PilotOptions pilot;
};

// The calendar of a run that must repeat: it starts at 2026-01-01 0:00:00 and follows the world's
// real-time clock (simulated, like every other clock of the run), so the match times the result
// screens send are the same from run to run.
class RunWallClock final : public WallClock {
 public:
  explicit RunWallClock(World& w) : world_(w) {}
  std::chrono::system_clock::time_point now() const override {
    auto base = std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
    return base + std::chrono::milliseconds(static_cast<int64_t>(world_.time().realtimeSinceStartup * 1000));
  }
  LocalDateTime local(std::chrono::system_clock::time_point t) const override { return utc_.local(t); }

 private:
  World& world_;
  FixedWallClock utc_;
};

// The match size the profile chose ("StartNumber" bots plus the player); 20 for anything else.
int playersOf(Prefs& prefs) {
  int bots = pref::read(prefs, pref::StartNumber);
  return bots == 19 || bots == 39 || bots == 59 ? bots + 1 : 20;
}

int runSession(const SessionArgs& a) {
  ContentData data;
  std::string error;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor session: %s\n", error.c_str());
    return 2;
  }
  SessionOptions so;
  so.seed = a.seed;
  std::shared_ptr<DesktopPlugin> plugin;
  if (!a.platform.open(a.dataDir, so.prefs, plugin, error)) {
    std::fprintf(stderr, "valkor session: %s\n", error.c_str());
    return 2;
  }
  so.plugin = plugin;
  // The menu hosts the level the profile chose; the match rules follow the same choice.
  int level = pref::read(*so.prefs, pref::StartScene);
  so.mode = static_cast<ModelState>(level >= 0 && level <= 5 ? level : 0);
  so.players = playersOf(*so.prefs);
  so.policy.answerResults = true;
  so.policy.offers = offerPolicyOf(a.offers).value_or(OfferPolicy::Accept);
  so.policy.revive = a.revive == "yes";
  so.policy.doubleCoins = a.settle == "double";
  so.policy.matches = a.matches;
  so.policy.startFromMenu = true;
  std::unique_ptr<Transport> lan;
  if (!a.listen.empty()) {
    auto at = Address::parse(a.listen);
    if (!at) {
      std::fprintf(stderr, "valkor session: --listen wants HOST:PORT, got \"%s\"\n", a.listen.c_str());
      return 2;
    }
    lan = enetListen(*at, kMaxListenPeers, error);
    if (!lan) {
      std::fprintf(stderr, "valkor session: cannot listen on %s: %s\n", a.listen.c_str(), error.c_str());
      return 1;
    }
    so.policy.lanHost = true;
    so.realtime = true;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }
  Session session(data, so);
  World& w = session.world();
  platform(w).wallClock = std::make_shared<RunWallClock>(w);
  MemoryNetwork memory(a.seed);
  {
    WorldScope scope(w);
    if (GameNetwork* net = w.findObjectOfType<GameNetwork>())
      // A single-player game opens no socket; a LAN host listens where --listen says, once.
      net->MakeListener = [&memory, &lan](ValkorGameType t) -> std::unique_ptr<Transport> {
        if (t == ValkorGameType::Single) return memory.listen("local");
        return t == ValkorGameType::HostLan ? std::move(lan) : nullptr;
      };
  }
  TimelinePrinter printer(w, stdout, a.verbose);
  observeOnTimeline(*plugin, w);
  if (lan) {
    std::printf("listening %s\n", lan->localAddress().toString().c_str());
    std::fflush(stdout);
  }
  RunLoop loop(w, so.realtime);
  PilotRun pilot(w, a.pilot, a.seed, content::kBattleScene, [&printer](const std::string& l) { printer.summary(l); });
  if (!pilot.start(error)) {
    std::fprintf(stderr, "valkor session: %s\n", error.c_str());
    return 2;
  }
  pilot.attach(loop);

  HeadlessPlayer* player = session.headlessPlayer();
  int reported = 0;
  bool reportedThis = false;
  const void* match = nullptr;
  loop.afterFrame = [&] {
    const void* now = session.controller();
    if (now != match) {
      match = now;
      reportedThis = false;
    }
    if (!reportedThis && player && player->resultSettled() && session.matchOver()) {
      reportedThis = true;
      ++reported;
      printer.summary(fmt::format("match {}: {}", reported, resultLine(session).substr(8)));
      printer.summary(fmt::format("match {}: {}", reported, resultScreenLine(w)));
    }
  };
  session.enterMenu();
  // Pauses stop game time, so real time bounds each match as well.
  double perMatch = a.maxSeconds * 2 + 300;
  double realLimit = w.time().realtimeSinceStartup + perMatch * a.matches;
  double matchStart = 0;
  const void* counted = nullptr;
  while (player && !player->finished() && w.time().realtimeSinceStartup < realLimit) {
    loop.frame();
    if (session.controller() != counted) {
      counted = session.controller();
      matchStart = w.time().time;
    }
    // A match that runs past its game-time bound ends as a player leaving it would.
    if (counted && w.time().time - matchStart > a.maxSeconds && !session.matchOver()) {
      printer.summary(fmt::format("match {}: stopped after {:g} game seconds", reported + 1, a.maxSeconds));
      break;
    }
  }
  // The last quit returns to the menu: one more frame lets its scene load.
  loop.frame();
  pref::CoinBalance balance{pref::read(*so.prefs, pref::coin), WriteStatus::success()};
  printer.summary(fmt::format("matches: {}", player ? player->matchesFinished : 0));
  printer.summary(fmt::format("coins: {}", balance.coins));
  printer.summary("digest: " + printer.digest());
  NetworkManager::of(w).stop();
  return 0;
}

}  // namespace

void addSessionCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<SessionArgs>();
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand(
      "session", "Start in the menu, play matches through the menu loop and print one summary per match");
  cmd->add_option("--matches", args->matches, "matches to play: \"again\" after each but the last, then \"quit\"")
      ->check(CLI::Range(1, kMaxMatches))
      ->capture_default_str();
  cmd->add_option("--revive", args->revive, "take the revive offer at the first death: yes or no")
      ->check(CLI::IsMember({"yes", "no"}))
      ->capture_default_str();
  cmd->add_option("--settle", args->settle, "settle the coins plainly or doubled by an advertisement")
      ->check(CLI::IsMember({"plain", "double"}))
      ->capture_default_str();
  cmd->add_option("--offers", args->offers,
                  "how the player answers the match's offers: accept (watch the advertisement), coins (pay with coins "
                  "first) or decline")
      ->check(CLI::IsMember({"accept", "coins", "decline"}))
      ->capture_default_str();
  cmd->add_option("--seed", args->seed, "seed of the run; the same seed and profile state play the same matches")
      ->check(seedNumber())
      ->capture_default_str();
  cmd->add_option("--max-seconds", args->maxSeconds, "stop a match after this many game seconds")
      ->check(seconds(false))
      ->capture_default_str();
  cmd->add_option("--listen", args->listen,
                  "start the first match from the menu as a LAN host on HOST:PORT (port 0: any); implies pacing "
                  "at 60 frames per second");
  cmd->add_flag("--verbose,-v", args->verbose, "also print the game's log lines");
  args->pilot.add(*cmd, true);
  args->platform.add(*cmd, true, "none");
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, &exitCode] { exitCode = runSession(*args); });
}

}  // namespace valkor
