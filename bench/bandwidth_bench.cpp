// Bandwidth of a default 60-character match on the shipped map with one joined client, over ENet on
// 127.0.0.1: bytes the host sends to the client (down) and receives from it (up) per second of
// game time, as the transport counts them on the wire. The mean runs from the battle start to the
// end of the match; the peaks are the busiest single seconds of the plane, the descent and the
// ground. The client asks for a character as the battle scene loads (as a spawn button would) and
// walks, so that it has a place for relevance and a stream of its own to send.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "bench_world.h"
#include "engine/input.h"
#include "game/character/character_system.h"
#include "game/content/builders.h"
#include "game/content/content.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/session/session.h"
#include "net/enet_transport.h"
#include "net/network_manager.h"

namespace valkor {
namespace {

void BM_Bandwidth60CharactersOneClientOverEnet(benchmark::State& state) {
  ContentData data;
  if (!bench::loadShipped(data, state)) return;
  std::string error;
  for (auto _ : state) {
    auto listener = enetListen({"127.0.0.1", 0}, 8, error);
    if (!listener) {
      state.SkipWithError(error.c_str());
      return;
    }
    Address at = listener->localAddress();
    bench::HostedSession hosted(data, bench::seeded(7), false);
    Session& host = hosted.session();
    Session client(data, bench::joiningClient());
    World& hw = host.world();
    World& cw = client.world();
    // Phases by the host's timeline: the plane until the eject, the descent until the last landing.
    double ejectAt = -1, lastLanding = -1;
    Timeline::of(hw).subscribe([&](std::string_view kind, std::string_view text) {
      if (kind == "plane" && text.rfind("eject", 0) == 0) ejectAt = hw.time().time;
      if (kind == "land") lastLanding = hw.time().time;
    });
    hosted.host(std::move(listener), true);
    client.join(enetConnect(at, error));
    auto stepBoth = [&] { bench::stepBoth(hw, cw); };
    NetworkManager& net = NetworkManager::of(hw);
    bench::stepUntilJoined(hw, cw);
    {
      WorldScope s(hw);
      host.startBattle();
    }
    bool asked = false;
    double battleStart = -1;
    std::map<long, std::pair<uint64_t, uint64_t>> perSecond;  // game second -> bytes down, up
    TransportStats last = net.transportStats();
    for (int f = 0; f < 60 * 1800 && !host.matchOver(); ++f) {
      bench::requestClientSpawnOnce(cw, asked);
      // The client holds its stick forward once it stands on the ground.
      if (PlayerManager* pm = Valkor::of(cw).playerManager.get(); pm && pm->PlayingCharacter && f % 600 == 0) {
        Input& in = Input::of(cw);
        in.touchEnd(1);
        in.touchBegin(1, content::kJoystickAt + vec2{0, 100});
      }
      stepBoth();
      auto* c = host.controller();
      if (battleStart < 0 && c && c->IsBattleStart) battleStart = hw.time().time;
      TransportStats now = net.transportStats();
      if (battleStart >= 0) {
        auto& b = perSecond[long(std::floor(hw.time().time - battleStart))];
        b.first += now.wireBytesSent - last.wireBytesSent;
        b.second += now.wireBytesReceived - last.wireBytesReceived;
      }
      last = now;
    }
    uint64_t down = 0, up = 0;
    double peak[3] = {0, 0, 0}, peakUp = 0;
    for (auto& [sec, b] : perSecond) {
      down += b.first;
      up += b.second;
      double t = battleStart + double(sec);
      int phase = ejectAt < 0 || t < ejectAt ? 0 : (lastLanding < 0 || t < lastLanding ? 1 : 2);
      peak[phase] = std::max(peak[phase], b.first * 8 / 1000.0);
      peakUp = std::max(peakUp, b.second * 8 / 1000.0);
      if (std::getenv("VALKOR_BENCH_SECONDS")) std::fprintf(stderr, "%ld %d down %lu up %lu\n", sec, phase, (unsigned long)b.first, (unsigned long)b.second);
    }
    double seconds = std::max<size_t>(1, perSecond.size());
    state.counters["down_kbit_s"] = down * 8 / 1000.0 / seconds;
    state.counters["up_kbit_s"] = up * 8 / 1000.0 / seconds;
    state.counters["peak_plane"] = peak[0];
    state.counters["peak_descent"] = peak[1];
    state.counters["peak_ground"] = peak[2];
    state.counters["peak_up"] = peakUp;
    state.counters["seconds"] = seconds;
  }
}
BENCHMARK(BM_Bandwidth60CharactersOneClientOverEnet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace valkor
