// What a served match costs its server: a dedicated server (its lobby, then the battle) with 40
// bots and 20 joined clients over the in-memory network, every world stepped at 60 frames per
// second of game time. Only the server's frames are timed; the clients are there to be served.
// cpu_share_% is the server's time per second of game time, which is its share of one core when
// the match runs at real time (as a served match does); the goal is under an eighth of a core.
// Bytes per client per second count what the server sends, from the battle's start.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <memory>
#include <vector>

#include "bench_world.h"
#include "game/content/content.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/network_tracer.h"
#include "game/netgame/server_log.h"
#include "game/netgame/server_settings.h"
#include "game/session/session.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"

namespace valkor {
namespace {

constexpr int kBots = 40;
constexpr int kClients = 20;
constexpr double kBattleSeconds = 120;  // measured from the battle's start, or until it ends

void BM_ServedMatch40Bots20Clients(benchmark::State& state) {
  ContentData data;
  if (!bench::loadShipped(data, state)) return;
  double serverSeconds = 0, gameSeconds = 0;
  uint64_t bytes = 0;
  int characters = 0, charactersAtStart = 0;
  for (auto _ : state) {
    MemoryNetwork network(5);
    SessionOptions so;
    so.name = "server";
    so.seed = 7;
    so.headlessPlayer = false;
    Session server(data, so);
    World& w = server.world();
    DedicatedManager* dedicated = nullptr;
    {
      WorldScope scope(w);
      Tunables settings = serverSettings();
      for (const char* s : {"BotNumber=40", "MinimumPlayer=20", "UpdateTime=0.5"}) settings.assign(s);
      GameNetwork* net = Valkor::of(w).gameNetwork.get();
      net->IsDedicatedServer = true;
      net->listenerFactory = [&network](std::string&) { return network.listen("server"); };
      SceneObject* host = w.createObject("DedicatedServer");
      w.dontDestroyOnLoad(host);
      auto* log = host->addComponent<ServerLog>();
      host->addComponent<NetworkTracer>();
      dedicated = host->addComponent<DedicatedManager>();
      applyServerSettings(settings, dedicated, net, log);
      dedicated->BotNumber = kBots;
    }
    std::vector<std::unique_ptr<Session>> clients;
    auto stepClients = [&] {
      for (auto& c : clients) {
        WorldScope scope(c->world());
        c->world().step();
      }
    };
    bool measuring = false;
    charactersAtStart = 0;
    double startGame = 0;
    uint64_t startBytes = 0;
    NetworkManager& net = NetworkManager::of(w);
    for (int f = 0; f < 60 * 600; ++f) {
      if (f == 2) {
        for (int i = 0; i < kClients; ++i) {
          SessionOptions co;
          co.name = "client";
          co.seed = 100 + uint64_t(i);
          clients.push_back(std::make_unique<Session>(data, co));
          WorldScope scope(clients.back()->world());
          // Each client from an address of its own, as players come from theirs.
          clients.back()->join(network.connect("server", "10.0.0." + std::to_string(i + 1)));
        }
      }
      NetworkGameplayManager* m = Valkor::of(w).NetworkGameplay.get();
      if (!measuring && m && m->IsBattleStart) {
        measuring = true;
        startGame = w.time().time;
        startBytes = net.transportStats().userBytesSent;
      }
      auto t0 = std::chrono::steady_clock::now();
      {
        WorldScope scope(w);
        w.step();
      }
      if (measuring) serverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      stepClients();
      if (measuring && charactersAtStart == 0 && w.time().time - startGame >= 5)
        charactersAtStart = int(w.findObjectsWithTag("Player").size());
      if (measuring && (w.time().time - startGame >= kBattleSeconds || dedicated->matchesOver > 0 || !m)) break;
    }
    if (!measuring) {
      state.SkipWithError("the served match did not start");
      return;
    }
    characters = int(w.findObjectsWithTag("Player").size());
    gameSeconds += w.time().time - startGame;
    bytes += net.transportStats().userBytesSent - startBytes;
  }
  state.counters["cpu_share_%"] = gameSeconds > 0 ? serverSeconds / gameSeconds * 100 : 0;
  state.counters["bytes_per_client_s"] = gameSeconds > 0 ? double(bytes) / kClients / gameSeconds : 0;
  state.counters["game_s"] = gameSeconds / double(state.iterations());
  state.counters["characters_start"] = charactersAtStart;  // 5 s into the battle
  state.counters["characters_end"] = characters;
}
BENCHMARK(BM_ServedMatch40Bots20Clients)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace valkor
