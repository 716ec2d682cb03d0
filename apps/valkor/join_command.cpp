/*
 * Connects to a host, plays along as a client and prints the timeline until the connection ends or
 * the time limit is reached. The options are parsed into a shared JoinArgs, and the subcommand's
 * callback passes them to runJoin, whose result becomes the exit code. Printer, recorder and pilot
 * are set up around the session's world before the transport is handed over, so they are in place
 * when the join begins. After that one loop drives the frames, and the summary lines follow it.
 */
#include <cstdio>

#include <fmt/format.h>

#include "commands.h"
#include "engine/utf8.h"
#include <cmath>

#include "game/hud/hud_state.h"
#include "game/session/session.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "net/enet_transport.h"
#include "net/network_manager.h"
#include "pilot.h"
#include "platform_options.h"
#include "recording_setup.h"
#include "run_loop.h"
#include "timeline_printer.h"

namespace valkor {

namespace {

struct JoinArgs {
  std::string address;
  double connectSeconds = 10;
  double maxSeconds = 3600;
  double readyAfter = 0;
  double hudEvery = 0;  // 0: never
  bool verbose = false;
  std::string dataDir;
  std::string record;
  PlatformOptions platform;
  PilotOptions pilot{"none", "", ""};  // a joined client has no pilot, only a script
};

// Gives 2 when the address, content, platform or pilot cannot be set up, 1 when connecting or
// opening the recording fails, and 0 once a connection was made and the loop has ended.
int runJoin(const JoinArgs& a) {
  auto address = Address::parse(a.address);
  if (!address) {
    std::fprintf(stderr, "valkor join: wants HOST:PORT, got \"%s\"\n", a.address.c_str());
    return 2;
  }
  ContentData data;
  std::string error;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor join: %s\n", error.c_str());
    return 2;
  }
  auto transport = enetConnect(*address, error);
  if (!transport) {
    std::fprintf(stderr, "valkor join: cannot connect to %s: %s\n", a.address.c_str(), error.c_str());
    return 1;
  }

  SessionOptions so;
  so.realtime = true;
  so.name = "client";
  std::shared_ptr<DesktopPlugin> plugin;
  if (!a.platform.open(a.dataDir, so.prefs, plugin, error)) {
    std::fprintf(stderr, "valkor %s: %s\n", "join", error.c_str());
    return 2;
  }
  so.plugin = plugin;
  // Changes the session options, so it must run before the Session is built from them;
  // Recorder::find below looks in the finished world.
  if (!a.record.empty()) recordFromFirstFrame(so, true);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a watching client prints as it goes
  Session session(data, so);
  World& w = session.world();
  Recorder* recorder = Recorder::find(w);
  if (recorder) {
    RecordingHeader header;
    if (!makeRecordingHeader(w, a.dataDir, false, so.seed, {{"command", "join"}, {"address", a.address}}, header, error) ||
        !recorder->open(a.record, header)) {
      std::fprintf(stderr, "valkor join: cannot record: %s\n",
                   utf8::printable(error.empty() ? recorder->error() : error).c_str());
      return 1;
    }
  }
  TimelinePrinter printer(w, stdout, a.verbose);
  observeOnTimeline(*plugin, w, recorder);
  RunLoop loop(w, true);
  {
    WorldScope scope(w);
    if (GameNetwork* gn = w.findObjectOfType<GameNetwork>()) gn->ReadyAfter = a.readyAfter;
  }
  PilotRun pilot(w, a.pilot, 0, content::kBattleScene, [&printer](const std::string& l) { printer.summary(l); });
  if (!pilot.start(error)) {
    std::fprintf(stderr, "valkor join: %s\n", error.c_str());
    return 2;
  }
  pilot.askForCharacter = true;
  pilot.attach(loop);
  session.join(std::move(transport));
  NetworkManager& net = NetworkManager::of(w);
  if (recorder) recorder->recordClient();
  // The recording is closed on every way out, so that what was recorded stays readable.
  struct CloseRecording {
    // Declared after session, so it is destroyed first, while the world that the recorder was
    // found in still exists.
    Recorder* r;
    ~CloseRecording() {
      if (r && !r->close()) std::fprintf(stderr, "valkor join: recording: %s\n", utf8::printable(r->error()).c_str());
    }
  } closeRecording{recorder};

  // Stays true after the link is lost, which tells a match that ended from a host that never
  // answered.
  bool wasConnected = false;
  // The HUD as this client's player sees it, every hudEvery game seconds of the battle scene.
  double nextHud = a.hudEvery;
  while (w.time().realtimeSinceStartup < a.maxSeconds) {
    loop.frame();
    if (double t = w.time().timeSinceLevelLoad; a.hudEvery > 0 && w.activeScene() == content::kBattleScene && t + 1e-9 >= nextHud) {
      printer.unhashed("hud-state", hudStateJson(w));
      // Moves to the next multiple of hudEvery after t, so a long frame prints once and skips the
      // marks it missed. With hudEvery 0.5 and t 1.26: floor(2.52) + 1 = 3, next print at 1.5. The
      // 1e-9 absorbs rounding when t lies on a mark.
      nextHud = (std::floor(t / a.hudEvery + 1e-9) + 1) * a.hudEvery;
    }
    if (net.connected()) wasConnected = true;
    if (!net.active()) break;
    if (!wasConnected && w.time().realtimeSinceStartup > a.connectSeconds) {
      std::fprintf(stderr, "valkor join: no answer from %s within %.0f s\n", a.address.c_str(), a.connectSeconds);
      return 1;
    }
  }
  // Also reached when the time limit comes first: with --max-seconds 5 and the default 10 seconds
  // for connecting, the loop ends before the "no answer" test can fire.
  if (!wasConnected) {
    // The reason comes from the host: printed escaped, like every outside text.
    std::fprintf(stderr, "valkor join: %s: %s\n", a.address.c_str(),
                 net.disconnectReason().empty() ? "no connection" : utf8::printable(net.disconnectReason()).c_str());
    return 1;
  }
  printer.summary("ended: " + (net.disconnectReason().empty() ? std::string("time limit") : net.disconnectReason()));
  printer.summary(resultLine(session));
  printer.summary("digest: " + printer.digest());
  net.stop();
  return 0;
}

}  // namespace

void addJoinCommand(CLI::App& app, int& exitCode) {
  // Parsing happens after this function has returned, and the options write into these fields by
  // reference. The callback's copy of the pointer keeps them alive until then.
  auto args = std::make_shared<JoinArgs>();
  // Set before the options are added, because capture_default_str puts the value held at that
  // moment into the help text.
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand("join", "Join a hosted match as a client and print the timeline as this copy sees it");
  cmd->add_option("address", args->address, "the host's HOST:PORT")->required();
  cmd->add_option("--connect-seconds", args->connectSeconds, "give up when the host does not answer within this time")
      ->check(seconds(false))
      ->capture_default_str();
  cmd->add_option("--max-seconds", args->maxSeconds, "leave after this many seconds")->check(seconds(false))->capture_default_str();
  cmd->add_option("--ready-after", args->readyAfter, "in a lobby, mark this player ready after this many seconds")
      ->check(seconds(true))
      ->capture_default_str();
  cmd->add_flag("--verbose,-v", args->verbose, "also print the game's log lines");
  // 0 is refused here, so leaving the option out is the way to print no HUD.
  cmd->add_option("--hud-every", args->hudEvery,
                  "print the HUD as this client's player sees it every S game seconds (\"hud-state {...}\", one line of JSON)")
      ->check(seconds(false));
  args->pilot.add(*cmd, false);
  cmd->add_option("--record", args->record, "record every frame this client takes in to FILE (see valkor replay)");
  args->platform.add(*cmd, false, "none");
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, &exitCode] { exitCode = runJoin(*args); });
}

}  // namespace valkor
