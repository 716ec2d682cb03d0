/*
 * Plays a recording back frame by frame, printing its timeline and, if asked, serving it to
 * spectators. Everything that can fail is loaded or started first; then one loop takes the
 * viewers' controls, steps the replay, publishes a state and waits for the recorded pace. The
 * printer and the tracker are built on the replay's world, so they are replaced or dropped
 * together with it. Without a spectator the loop ends with the recording; with one it stays up
 * until a stop is requested.
 */
#include <chrono>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "commands.h"
#include "engine/utf8.h"
#include "game/session/replay.h"
#include "net/network_manager.h"
#include "platform_options.h"
#include "recording_setup.h"
#include "spectator_server.h"
#include "timeline_printer.h"

namespace valkor {

namespace {

struct ReplayArgs {
  std::string file;
  double speed = 0;  // 0: as fast as possible
  bool verbose = false;
  std::string dataDir;
  std::string spectate;
  int viewers = SpectatorServer::kDefaultViewers;
};

int runReplay(const ReplayArgs& a) {
  Recording rec;
  std::string error;
  // Unusable input or arguments return 2; a spectator server that cannot start returns 1.
  if (!loadCheckedRecording(a.file, a.dataDir, rec, error)) {
    std::fprintf(stderr, "valkor replay: %s\n", utf8::printable(error).c_str());
    return 2;
  }
  ContentData data;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor replay: %s\n", error.c_str());
    return 2;
  }
  // A host recording plays as a joined client: with that client's own stand-in of the plug-in.
  std::shared_ptr<DesktopPlugin> plugin;
  if (rec.header.hostRecording) {
    PlatformOptions po;
    // open() also hands out a preferences store; an in-memory one leaves the user's profile
    // untouched, and only the plug-in is kept.
    po.inMemory = true;
    po.handshake = "none";
    std::shared_ptr<Prefs> unused;
    if (!po.open(a.dataDir, unused, plugin, error)) {
      std::fprintf(stderr, "valkor replay: %s\n", error.c_str());
      return 2;
    }
  }

  std::unique_ptr<SpectatorServer> spectator;
  if (!a.spectate.empty()) {
    auto at = Address::parse(a.spectate);
    if (!at) {
      std::fprintf(stderr, "valkor replay: --spectate wants HOST:PORT, got \"%s\"\n", utf8::printable(a.spectate).c_str());
      return 2;
    }
    spectator = std::make_unique<SpectatorServer>(data.map, a.viewers, true);
    if (!spectator->start(*at, error)) {
      std::fprintf(stderr, "valkor replay: cannot serve the spectator page on %s: %s\n", a.spectate.c_str(), error.c_str());
      return 1;
    }
    std::printf("spectate http://%s/\n", spectator->address().toString().c_str());
    std::fflush(stdout);
  }
  // Watching goes at the recorded pace unless told otherwise.
  double speed = a.speed > 0 ? a.speed : (spectator ? 1.0 : 0.0);
  // Line buffering lets each timeline line appear as it happens, even when the output is a pipe.
  if (speed > 0) std::setvbuf(stdout, nullptr, _IOLBF, 0);

  auto replay = std::make_unique<Replay>(data, rec, plugin);
  if (plugin) observeOnTimeline(*plugin, replay->world());
  auto printer = std::make_unique<TimelinePrinter>(replay->world(), stdout, a.verbose);
  auto tracker = std::make_unique<SpectatorTracker>(replay->world());
  // The tracker starts with no server events; the loop hands it the events so far before it
  // gathers a state.
  if (rec.header.hostRecording) tracker->useServerTrack({});

  auto wallNext = std::chrono::steady_clock::now();
  bool printing = true;
  double lastPublish = -1;
  SpectatorState state;
  while (true) {
    bool paused = false;
    if (spectator) {
      SpectatorServer::Control c = spectator->takeControl();
      // A speed of 0 means no change was asked for, so the current pace stays.
      if (c.speed > 0) speed = c.speed;
      paused = c.paused;
      if (c.seekFrame >= 0) {
        // A target past the end is cut to the frame count: frame 900 of a 600-frame recording
        // becomes 600.
        size_t target = std::min<size_t>(static_cast<size_t>(c.seekFrame), rec.frames.size());
        // Steps cannot be undone, so going from frame 500 to 200 means a new replay stepped 200
        // times. Going forward needs no restart and just steps on from the current frame.
        if (target < replay->framesStepped()) {
          // Back in time: the replay starts over and runs silently up to the frame asked for.
          if (printing) printer->summary("seek: the timeline is no longer printed");
          printing = false;
          // Both refer to the old replay's world and have to go before it is replaced. The printer
          // is not made again, so it stays null from here on.
          tracker.reset();
          printer.reset();
          replay = std::make_unique<Replay>(data, rec, plugin);
          tracker = std::make_unique<SpectatorTracker>(replay->world());
        }
        // Runs without pacing or publishing, and stops early if the replay ends first.
        while (replay->framesStepped() < target && replay->step()) {
        }
      }
    }
    bool stepped = false;
    // False when paused as well as at the end; the code below treats both alike.
    if (!paused) stepped = replay->step();
    if (spectator) {
      // Ten states a second of the viewer's time, whatever the replay's speed, while someone watches.
      double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      // This comes before the test for a paused replay, so a seek made while paused still reaches
      // the viewers. With nobody watching, lastPublish stays put and a new viewer gets a state at
      // once.
      if ((lastPublish < 0 || now - lastPublish >= 0.1) && spectator->viewers() > 0) {
        lastPublish = now;
        if (rec.header.hostRecording) tracker->useServerTrack(replay->serverEventsSoFar());
        tracker->gather(state);
        state.replay = true;
        state.frame = replay->framesStepped();
        state.frames = replay->frameCount();
        state.paused = paused;
        state.speed = speed;
        spectator->publish(state);
      }
      if (!stepped) {
        // At the end (or paused) the page stays up until the user stops the program.
        if (spectator->stopRequested()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Time spent idle must not count as lag, or playback would race to catch up after a pause.
        wallNext = std::chrono::steady_clock::now();
        continue;
      }
    } else if (!stepped) {
      break;
    }
    if (speed > 0) {
      // The step succeeded, so framesStepped() is at least 1 and the index names the frame just
      // played.
      const RecordedFrame& f = rec.frames[replay->framesStepped() - 1];
      // Deadlines add up from the previous one, so small oversleeps do not accumulate. A frame of
      // 0.02 s at speed 2 adds 0.01 s.
      wallNext += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(f.realDelta / speed));
      auto now = std::chrono::steady_clock::now();
      // A lag of up to 250 ms is made up by not sleeping; beyond that the schedule restarts from
      // now.
      if (wallNext > now)
        std::this_thread::sleep_until(wallNext);
      else if (now - wallNext > std::chrono::milliseconds(250))
        wallNext = now;
    }
  }
  // Null after a seek backwards: the digest would not cover the whole run, so no closing lines are
  // printed.
  if (printer) {
    printer->summary("ended: " + replay->endReason());
    printer->summary(resultLine(replay->session()));
    printer->summary("digest: " + printer->digest());
  }
  // Divergences are only reported; the exit code stays 0.
  if (replay->divergences())
    std::fprintf(stderr, "valkor replay: %llu steps went their own way (a recording of another build?)\n",
                 static_cast<unsigned long long>(replay->divergences()));
  return 0;
}

}  // namespace

void addReplayCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ReplayArgs>();
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand("replay", "Replay a recording exactly and print the timeline of the recorded client");
  cmd->add_option("file", args->file, "the recording (valkor join --record or valkor match --record)")->required();
  // The range keeps 0 from being typed, so 0 can stand for "not given" in runReplay().
  cmd->add_option("--speed", args->speed, "play at this many times the recorded pace (default: as fast as possible)")
      ->check(CLI::Range(0.01, 1000.0));
  cmd->add_flag("--verbose,-v", args->verbose, "also print the game's log lines");
  cmd->add_option("--spectate", args->spectate, "serve the spectator page on HOST:PORT; implies --speed 1");
  cmd->add_option("--viewers", args->viewers, "with --spectate: viewers at most; more are refused")
      ->check(CLI::Range(1, SpectatorServer::kMaxViewers))
      ->capture_default_str();
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, &exitCode] { exitCode = runReplay(*args); });
}

}  // namespace valkor
