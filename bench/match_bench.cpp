// Speed of the match: one host frame with 60 characters, and the controller's state on the wire.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "alloc_counter.h"
#include "engine/frame_costs.h"
#include "engine/world.h"
#include "game/netgame/game_network.h"
#include "game/core/valkor.h"
#include "game/ui/pause_holds.h"
#include "bench_world.h"
#include "game/core/timeline.h"
#include "game/content/content.h"
#include "game/session/session.h"
#include "game/character/character_system.h"
#include "game/match/battle_royale_game_play.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "platform/plugin.h"
#include "platform/services.h"

namespace valkor {
namespace {

// Minimal content whose zone never closes: only the characters' frames are measured.
ContentData benchContent() {
  ContentData d = content::minimal();
  bench::holdZone(d);
  return d;
}

void BM_HostFrame60Characters(benchmark::State& state) {
  bench::HostedSession hosted(benchContent());
  World& w = hosted.world();
  WorldScope scope(w);
  w.stepFrames(3);
  bench::spawnCrowd(w, 59, [](int i) { return vec3{float(i), 0, float(i % 7)}; });
  w.stepFrames(2);
  for (auto _ : state) w.step();
  state.counters["characters"] = double(w.findObjectsWithTag("Player").size());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFrame60Characters);

// Host frames of a 60-character match (the player and 59 bots) once every character has landed:
// the steady state of the battle, in which no timeline event happens. A steady frame allocates
// nothing on the heap; the counter says how many allocations a frame makes.
// Counts the calls to the platform: a call passes its arguments as strings, so a frame with one is
// an event frame like a frame with a timeline line.
class CountingPlugin final : public PluginBridge {
 public:
  uint64_t calls = 0;
  void callStatic(std::string_view, std::string_view, const std::vector<std::string>&) override { ++calls; }
  std::string callStaticString(std::string_view, std::string_view, const std::vector<std::string>&) override {
    ++calls;
    return {};
  }
};

void BM_HostFrameAfterLanding60Characters(benchmark::State& state) {
  ContentData data;
  if (!bench::loadShipped(data, state)) return;
  bench::holdZone(data);
  bench::HostedSession hosted(data, bench::seeded(7));
  World& w = hosted.world();
  WorldScope scope(w);
  auto plugin = std::make_shared<CountingPlugin>();
  installPlugin(w, plugin);
  int landed = 0;
  uint64_t events = 0;
  int sub = Timeline::of(w).subscribe([&](const TimelineEntry& e) {
    ++events;
    if (e.as<events::Land>()) ++landed;
  });
  for (int guard = 0; guard < 60 * 600 && landed < bench::kCharacters; ++guard) w.step();
  if (landed < bench::kCharacters) {
    state.SkipWithError("not every character landed");
    return;
  }
  w.stepFrames(120);  // containers reach their working sizes
  // Frames with a timeline event (a HUD text, the plane leaving) or a call to the platform (an
  // advertisement due) are left out of the count.
  uint64_t allocations = 0, counted = 0, eventFrames = 0;
  for (auto _ : state) {
    uint64_t eventsBefore = events + plugin->calls;
    bench::CountAllocations count;
    w.step();
    if (events + plugin->calls != eventsBefore) {
      ++eventFrames;
      count.discard();
      continue;
    }
    allocations += count.count();
    ++counted;
  }
  Timeline::of(w).unsubscribe(sub);
  state.counters["allocs/frame"] = counted ? double(allocations) / double(counted) : 0;
  state.counters["event_frames"] = double(eventFrames);
  state.counters["characters"] = double(w.findObjectsWithTag("Player").size());
}
BENCHMARK(BM_HostFrameAfterLanding60Characters);

// The same frame with every character walking in circles through its motor: movement, collisions
// and transform updates at their cadence.
void BM_HostFrame60CharactersWalking(benchmark::State& state) {
  bench::HostedSession hosted(benchContent());
  World& w = hosted.world();
  WorldScope scope(w);
  w.stepFrames(3);
  std::vector<CharacterSystem*> walkers;
  for (SceneObject* c : bench::spawnCrowd(w, 59, [](int i) { return vec3{float(i) * 3, 0, float(i % 7) * 3}; }))
    walkers.push_back(c->getComponent<CharacterSystem>());
  w.stepFrames(60);
  uint64_t frame = 0;
  for (auto _ : state) {
    float a = float(frame++) * 0.01f;
    for (CharacterSystem* c : walkers) c->MoveTo({std::sin(a), 0, std::cos(a)});
    w.step();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFrame60CharactersWalking);

void BM_ControllerFullStateWriteRead(benchmark::State& state) {
  World w;
  WorldScope scope(w);
  auto* a = w.createObject("a")->addComponent<BattleRoyaleGamePlay>();
  auto* b = w.createObject("b")->addComponent<BattleRoyaleGamePlay>();
  a->PlayersAlive = 37;
  a->PlayersAliveMax = 60;
  a->CentreArea = vec3{12.5f, 0, -40};
  a->Radius = 250;
  NetWriter wr;
  for (auto _ : state) {
    wr.clear();
    a->writeFull(wr);
    NetReader r(wr.data());
    b->readFull(r);
    benchmark::DoNotOptimize(r.finishedCleanly());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * wr.size()));
}
BENCHMARK(BM_ControllerFullStateWriteRead);

}  // namespace
}  // namespace valkor

namespace valkor {
namespace {

// A whole 60-character match on the shipped map, from the countdown to the player's end or the
// last survivor; the counter is game seconds simulated per second of wall time.
void BM_WholeMatch60Characters(benchmark::State& state) {
  ContentData data;
  if (!bench::loadShipped(data, state)) return;
  double simulated = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    bench::HostedSession hosted(data, bench::seeded(7));
    Session& s = hosted.session();
    World& w = s.world();
    WorldScope scope(w);
    while (!s.matchOver() && w.time().timeSinceLevelLoad < 1800 && w.time().realtimeSinceStartup < 4000) w.step();
    simulated += w.time().time;
    frames += w.time().frameCount;
  }
  state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeMatch60Characters)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same match played on to its end, as `valkor match --until battle` does: when the player's
// match is over its character leaves as a leaving client's would, and the bots fight at time scale
// 1 until one is left. Besides the speed, the shares of the frame time spent in the bots' steps
// (decisions, firing, turning and steering), in ray casts and in navigation (the crowd and the
// bots' calls into it); ray casts and navigation lie partly inside the bots' steps.
void BM_WholeMatch60CharactersUntilBattle(benchmark::State& state) {
  ContentData data;
  if (!bench::loadShipped(data, state)) return;
  {
    // The map's navigation mesh is built once, before the measured matches take it from the
    // process's cache, as every run after the first does with a cache directory.
    bench::HostedSession hosted(data, bench::seeded(7));
    Session& s = hosted.session();
    WorldScope scope(s.world());
    for (int f = 0; f < 60 * 120 && !(s.controller() && s.controller()->IsBattleStart); ++f) s.world().step();
    s.world().stepFrames(2);
  }
  double simulated = 0, stepping = 0;
  uint64_t frames = 0;
  FrameCosts costs;
  FrameCosts* previous = FrameCosts::install(&costs);
  for (auto _ : state) {
    bench::HostedSession hosted(data, bench::seeded(7));
    Session& s = hosted.session();
    World& w = s.world();
    WorldScope scope(w);
    auto start = std::chrono::steady_clock::now();
    auto playing = [&] { return w.time().timeSinceLevelLoad < 1800 && w.time().realtimeSinceStartup < 4000; };
    while (!s.matchOver() && playing()) w.step();
    auto* br = dynamic_cast<BattleRoyaleGamePlay*>(s.controller());
    NetConnection* local = nullptr;
    for (NetConnection* conn : NetworkManager::of(w).connections())
      if (conn->isLocal) local = conn;
    if (br && local && !br->IsBattleEnded) {
      SceneObject* own = local->playerObject.get();
      if (NetworkManager::of(w).onServerDisconnect) NetworkManager::of(w).onServerDisconnect(*local);
      if (own) w.destroy(own);
      w.step();  // still paused: the character is gone before the others play on
      PauseHolds::of(w).clear(w);
      w.time().timeScale = 1;
      while (!br->IsBattleEnded && playing() && s.controller()) w.step();
    }
    stepping += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += w.time().time;
    frames += w.time().frameCount;
  }
  FrameCosts::install(previous);
  state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["frame_us"] = frames ? stepping / double(frames) * 1e6 : 0;
  auto share = [&](FramePart p) { return stepping > 0 ? costs.seconds(p) / stepping : 0; };
  state.counters["share_bots"] = share(FramePart::BotDecisions);
  state.counters["share_raycasts"] = share(FramePart::RayCasts);
  state.counters["share_navigation"] = share(FramePart::Navigation);
  state.counters["raycasts/frame"] = frames ? double(costs.calls(FramePart::RayCasts)) / double(frames) : 0;
}
BENCHMARK(BM_WholeMatch60CharactersUntilBattle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace valkor
