// Speed of a host frame with world items lying around: 60 characters standing on the ground, with
// 0 or 200 world items among them. World items take no per-frame hook and send nothing until they
// change, so the two figures should stay within a few percent of each other.

#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "game/content/content.h"
#include "game/core/valkor.h"
#include "game/items/item_manager.h"
#include "game/netgame/game_network.h"
#include "game/session/session.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"

namespace valkor {
namespace {

ContentData itemBenchContent() {
  ContentData d = content::minimal();
  bench::holdZone(d);
  for (const char* key : {"ak", "m4", "helmet", "vest"}) {
    ItemDef def;
    def.key = def.name = key;
    def.quantity = 1;
    def.unique = def.hasEquip = def.autoEquip = true;
    def.equipType = key[0] == 'h' ? 2 : key[0] == 'v' ? 3 : 7;
    d.items.items.push_back(def);
  }
  for (const char* key : {"ammo", "bandage"}) {
    ItemDef def;
    def.key = def.name = key;
    def.stack = true;
    def.quantity = 30;
    d.items.items.push_back(def);
  }
  return d;
}

void BM_HostFrame60CharactersWorldItems(benchmark::State& state) {
  bench::HostedSession hosted(itemBenchContent());
  World& w = hosted.world();
  WorldScope scope(w);
  w.stepFrames(3);
  bench::spawnCrowd(w, 59, [](int i) { return vec3{float(i % 10) * 6, 0, float(i / 10) * 6}; });
  ItemManager* items = Valkor::of(w).itemManager.get();
  GameNetwork* gn = Valkor::of(w).gameNetwork.get();
  int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    ItemData* def = items->GetItem(i % items->itemCount);
    gn->RequestSpawnItem(def, -1, 1, {float(i % 20) * 3 + 1, 0, float(i / 20) * 3 + 1}, quat::identity());
  }
  w.stepFrames(120);
  for (auto _ : state) w.step();
  state.counters["world items"] = double(n);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFrame60CharactersWorldItems)->Arg(0)->Arg(200);

}  // namespace
}  // namespace valkor
