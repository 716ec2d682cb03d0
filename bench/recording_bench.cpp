// What watching costs: a whole 60-character match with and without a recording, its replay, and
// the match with the spectator's snapshots published ten times a second while one viewer reads the
// stream. Compare each with BM_WholeMatch60Characters (the same match, seed and limits).

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "bench_world.h"
#include "game/content/content.h"
#include "game/session/recorder.h"
#include "game/session/replay.h"
#include "game/session/session.h"
#include "game/session/spectator_state.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "spectator_server.h"

namespace valkor {
namespace {

bool loadData(ContentData& data, benchmark::State& state) { return bench::loadShipped(data, state); }

std::string benchFile() { return (std::filesystem::temp_directory_path() / "valkor_bench.rec").string(); }

// Plays the match of BM_WholeMatch60Characters; `perFrame` runs after every frame, `atEnd` before
// the world goes.
template <class Fn, class End>
void playMatch(const ContentData& data, SessionOptions o, bool record, Fn&& perFrame, End&& atEnd, double& simulated,
               uint64_t& bytes) {
  o.seed = 7;
  std::shared_ptr<RecordingClock> clock;
  if (record) {
    clock = std::make_shared<RecordingClock>(std::make_unique<ManualClock>(1.0 / 60.0));
    o.clock = clock;
    o.onWorld = [clock](World& w) { Recorder::install(w, clock); };
  }
  bench::HostedSession hosted(data, std::move(o), false);
  Session& s = hosted.session();
  World& w = s.world();
  Recorder* rec = Recorder::find(w);
  if (rec) {
    RecordingHeader h;
    h.protocolVersion = kProtocolVersion;
    h.hostRecording = true;
    rec->open(benchFile(), h);
  }
  hosted.host();
  if (rec) rec->recordHost("bench", "bench");
  WorldScope scope(w);
  while (!s.matchOver() && w.time().timeSinceLevelLoad < 1800 && w.time().realtimeSinceStartup < 4000) {
    w.step();
    perFrame(w);
  }
  simulated += w.time().time;
  atEnd(w);
  if (rec) {
    NetworkManager::of(w).stop();
    rec->close();
    bytes += rec->bytesWritten();
  }
}

void BM_WholeMatch60Recorded(benchmark::State& state) {
  ContentData data;
  if (!loadData(data, state)) return;
  double simulated = 0;
  uint64_t bytes = 0;
  for (auto _ : state) playMatch(data, {}, true, [](World&) {}, [](World&) {}, simulated, bytes);
  state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["file_MB"] = double(bytes) / double(state.iterations()) / 1e6;
}
BENCHMARK(BM_WholeMatch60Recorded)->Unit(benchmark::kMillisecond)->Iterations(3);

// The replay of that recording, as `valkor replay` runs it (printing aside).
void BM_ReplayWholeMatch60(benchmark::State& state) {
  ContentData data;
  if (!loadData(data, state)) return;
  double simulated = 0;
  uint64_t bytes = 0;
  playMatch(data, {}, true, [](World&) {}, [](World&) {}, simulated, bytes);
  Recording rec;
  std::string error;
  if (!loadRecording(benchFile(), rec, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double replayed = 0;
  for (auto _ : state) {
    Replay r(data, rec, std::make_shared<NullPlugin>());
    WorldScope scope(r.world());
    while (r.step()) {
    }
    replayed += r.world().time().time;
  }
  state.counters["x_realtime"] = benchmark::Counter(replayed, benchmark::Counter::kIsRate);
  state.counters["frames"] = double(rec.frames.size());
}
BENCHMARK(BM_ReplayWholeMatch60)->Unit(benchmark::kMillisecond)->Iterations(3);

// The match with the spectator server running, a snapshot gathered and published every sixth
// frame (ten a second at 60 frames per second), and one viewer reading the stream.
void BM_WholeMatch60Spectated(benchmark::State& state) {
  ContentData data;
  if (!loadData(data, state)) return;
  SpectatorServer server(data.map, 8, false);
  std::string error;
  if (!server.start(Address{"127.0.0.1", 0}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::atomic<bool> done{false};
  std::atomic<uint64_t> received{0};
  std::thread viewer([&] {
    while (!done) {
      httplib::Client c("127.0.0.1", server.address().port);
      c.Get("/events", [&](const char*, size_t n) {
        received += n;
        return !done;
      });
    }
  });
  double simulated = 0, publishSeconds = 0;
  uint64_t bytes = 0, publishes = 0;
  for (auto _ : state) {
    std::unique_ptr<SpectatorTracker> tracker;
    SpectatorState st;
    uint64_t frame = 0;
    playMatch(data, {}, false,
              [&](World& w) {
                if (!tracker) tracker = std::make_unique<SpectatorTracker>(w);
                if (++frame % 6) return;
                auto t0 = std::chrono::steady_clock::now();
                tracker->gather(st);
                server.publish(st);
                publishSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                ++publishes;
              },
              [&](World&) { tracker.reset(); }, simulated, bytes);
  }
  done = true;
  server.stop();
  viewer.join();
  state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["stream_MB"] = double(received.load()) / 1e6;
  // One snapshot gathered, encoded and published, and what ten of them take of each real second
  // of a spectated match (which runs paced).
  state.counters["publish_us"] = publishes ? publishSeconds / double(publishes) * 1e6 : 0;
  state.counters["paced_share_%"] = publishes ? publishSeconds / double(publishes) * 10 * 100 : 0;
}
BENCHMARK(BM_WholeMatch60Spectated)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace valkor
