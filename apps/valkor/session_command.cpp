// valkor session: the menu-to-match loop. The run starts on the loading screen, which the plug-in's
// start-up handshake leaves for the menu scene (without a handshake the run stays there until
// --max-seconds); in the menu the headless player
// starts a single-player match from it, answers each result screen by its policy, plays again
// after every match but the last and quits after the last. One summary per match, the profile's
// coin balance at the end.

#include <chrono>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "commands.h"
#include "game/core/mode_rules.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "game/session/session.h"
#include "net/enet_transport.h"
#include "net/memory_transport.h"
#include "pilot.h"
#include "platform/http.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "platform_options.h"
#include "run_clock.h"
#include "run_loop.h"
#include "timeline_printer.h"

namespace valkor {

namespace {

constexpr int kMaxMatches = 1000;
constexpr int kMaxListenPeers = 32;
constexpr double kPopupSeconds = 60;  // real seconds the last menu visit may take for its pop-ups

struct SessionArgs {
  int matches = 1;
  std::string revive = "no";
  std::string settle = "plain";
  std::string offers = "accept";
  uint64_t seed = 1;
  double maxSeconds = 1800;
  bool verbose = false;
  std::string listen;
  std::string legalBaseUrl;
  std::string dataDir;
  PlatformOptions platform;
  PilotOptions pilot;
  std::string signin = "skip";
  std::string wheel = "close";
  DateOption date;
};

int runSession(const SessionArgs& a) {
  ContentData data;
  std::string error;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor session: %s\n", error.c_str());
    return 2;
  }
  if (!a.legalBaseUrl.empty()) data.startup.legalBaseUrl = a.legalBaseUrl;
  SessionOptions so;
  so.seed = a.seed;
  std::shared_ptr<DesktopPlugin> plugin;
  if (!a.platform.open(a.dataDir, so.prefs, plugin, error)) {
    std::fprintf(stderr, "valkor session: %s\n", error.c_str());
    return 2;
  }
  so.plugin = plugin;
  // The menu hosts the level the profile chose; the match rules follow the same choice.
  so.mode = ModeRules::storedMode(pref::read(*so.prefs, pref::StartScene));
  so.players = ModeRules::storedSize(pref::read(*so.prefs, pref::StartNumber)).players;
  so.policy.answerResults = true;
  so.policy.offers = offerPolicyOf(a.offers).value_or(OfferPolicy::Accept);
  so.policy.revive = a.revive == "yes";
  so.policy.doubleCoins = a.settle == "double";
  so.policy.matches = a.matches;
  so.policy.startFromMenu = true;
  so.policy.signIn = a.signin == "sign";
  so.policy.spinWheel = a.wheel == "spin";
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
  // After the listening line, which a caller reads first.
  a.date.install(w);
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
  session.enterLoading();
  auto onLoadingScreen = [&w] { return w.activeScene() == content::kLoadingScene; };
  // Pauses stop game time, so real time bounds each match as well.
  double perMatch = a.maxSeconds * 2 + 300;
  double realLimit = w.time().realtimeSinceStartup + perMatch * a.matches;
  double matchStart = 0;
  const void* counted = nullptr;
  while (player && !player->finished() && w.time().realtimeSinceStartup < realLimit) {
    if (onLoadingScreen()) {
      // The start-up downloads (logo, age rating) finish before the next frame, so the frame that
      // shows their result is the same in every run; each is bounded by the client's time-out.
      waitForDownloads(w);
      if (w.time().time > a.maxSeconds) {
        printer.summary("loading: no handshake");
        break;
      }
    }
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
  // The last quit returns to the menu: one more frame lets its scene load, and the home screen's
  // pop-ups (the wheel after a match) are answered before the run ends.
  loop.frame();
  for (double until = w.time().realtimeSinceStartup + kPopupSeconds;
       player && player->answeringPopups() && w.time().realtimeSinceStartup < until;)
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
  cmd->add_option("--max-seconds", args->maxSeconds, "stop a match, or a start-up that gets no handshake, after this many game seconds")
      ->check(seconds(false))
      ->capture_default_str();
  cmd->add_option("--listen", args->listen,
                  "start the first match from the menu as a LAN host on HOST:PORT (port 0: any); implies pacing "
                  "at 60 frames per second");
  cmd->add_option("--signin", args->signin,
                  "the sign-in calendar of the home screen: collect today's coins (sign) or close it (skip)")
      ->check(CLI::IsMember({"sign", "skip"}))
      ->capture_default_str();
  cmd->add_option("--wheel", args->wheel, "the lucky wheel of the home screen: take the free spin (spin) or close it (after \"again\" the "
                  "next match starts 0.5 s after the menu opens, before the wheel is answered)")
      ->check(CLI::IsMember({"spin", "close"}))
      ->capture_default_str();
  args->date.add(*cmd);
  cmd->add_flag("--verbose,-v", args->verbose, "also print the game's log lines");
  args->pilot.add(*cmd, true);
  args->platform.add(*cmd, true, "801");
  addLegalBaseUrlOption(*cmd, args->legalBaseUrl);
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, &exitCode] { exitCode = runSession(*args); });
}

}  // namespace valkor
