// Speed and bandwidth of shots: host frames of 60 landed characters with rifles in their hands,
// without shots and with every character firing one rifle shot a frame, and the bytes a joined
// client receives per second while all 60 fight.
//
// Every character is on one team, so the rays, the packages and the hit zones are all exercised
// while nobody dies and the frames stay comparable from one iteration to the next.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench_world.h"
#include "alloc_counter.h"
#include "game/bots/ai_item_starter.h"
#include "game/character/character_system.h"
#include "game/content/content.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_manager.h"
#include "game/netgame/player_connector.h"
#include "game/session/session.h"
#include "game/weapons/effect_pool.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"

namespace valkor {
namespace {

bool loadData(ContentData& data, benchmark::State& state) {
  if (!bench::loadShipped(data, state)) return false;
  bench::holdZone(data);
  return true;
}

// Steps until every character has landed; false when they did not.
bool untilLanded(World& w, int players, const std::function<void()>& step) {
  int landed = 0;
  int sub = Timeline::of(w).subscribe([&](const TimelineEntry& e) { landed += e.as<events::Land>() != nullptr; });
  for (int guard = 0; guard < 60 * 600 && landed < players; ++guard) step();
  Timeline::of(w).unsubscribe(sub);
  return landed >= players;
}

struct Shooter {
  CharacterSystem* character;
  CharacterInventory* inventory;
  // The weapon in the hands now.
  FPSWeaponEquipment* weapon() const {
    FPSItemEquipment* held = inventory->FPSEquipment.get();
    auto* w = held ? held->as<FPSWeaponEquipment>() : nullptr;
    if (w) w->InfinityAmmo = true;  // no reloads in the measured frames
    return w;
  }
};

// A rifle and ammunition in every character's hands, one team for all.
std::vector<Shooter> arm(World& w) {
  std::vector<Shooter> out;
  ItemManager* items = Valkor::of(w).itemManager.get();
  for (CharacterSystem* c : w.findObjectsOfType<CharacterSystem>()) {
    auto* inv = c->getComponent<CharacterInventory>();
    if (!inv || !c->IsAlive || !items) continue;
    c->Team = 1;
    // The bots' timed item sets would hand them other weapons mid-fight (new weapon views, the
    // flashes of the old ones gone with them): a steady fight keeps the rifles it has.
    if (auto* starter = c->getComponent<AIItemStarter>()) starter->setEnabled(false);
    inv->AddItemByItemData(items->itemByKey("ak"), 1, -1, -1);
    inv->AddItemByItemData(items->itemByKey("ammo-762"), 90, -1, -1);
  }
  w.stepFrames(5);
  for (CharacterSystem* c : w.findObjectsOfType<CharacterSystem>()) {
    auto* inv = c->getComponent<CharacterInventory>();
    if (!inv || !c->RayPointer) continue;
    Shooter s{c, inv};
    if (s.weapon()) out.push_back(s);
  }
  return out;
}

// Each shooter's pointer turned toward the next shooter's chest, then one shot each.
void fireAll(std::vector<Shooter>& shooters) {
  for (size_t i = 0; i < shooters.size(); ++i) {
    Shooter& s = shooters[i];
    SceneObject* pointer = s.character->RayPointer.get();
    vec3 target = shooters[(i + 1) % shooters.size()].character->transform().position() + vec3{0, 1.2f, 0};
    vec3 d = target - pointer->transform.position();
    if (d.sqrMagnitude() > 1e-6f) pointer->transform.setRotation(quat::lookRotation(d));
    if (FPSWeaponEquipment* weapon = s.weapon()) weapon->OnAction();
  }
}

// The measured frame of every sixth (a rifle fires about every 0.1 s), so that flashes and tracers
// live as long as in a steady fight. Arg 0: nobody shoots; arg 1: every character fires one rifle
// shot in the measured frame.
void BM_HostFrame60ArmedCharacters(benchmark::State& state) {
  ContentData data;
  if (!loadData(data, state)) return;
  bench::HostedSession hosted(data, bench::seeded(7));
  World& w = hosted.world();
  WorldScope scope(w);
  if (!untilLanded(w, bench::kCharacters, [&] { w.step(); })) {
    state.SkipWithError("not every character landed");
    return;
  }
  std::vector<Shooter> shooters = arm(w);
  bool shoot = state.range(0) != 0;
  for (int i = 0; i < 60 * 12; ++i) {  // pools and containers reach their working sizes; boxes in the line of fire break
    if (shoot && i % 6 == 0) fireAll(shooters);
    w.step();
  }
  size_t created = EffectPool::of(w).created();
  // Frames in which objects came or went (a box broken by a stray shot, its loot) are counted
  // apart: a steady fight's frame makes and destroys nothing.
  uint64_t allocations = 0, steadyAllocations = 0, steadyFrames = 0;
  for (auto _ : state) {
    {
      uint64_t generation = w.componentsGeneration();
      bench::CountAllocations count;
      if (shoot) fireAll(shooters);
      w.step();
      allocations += count.count();
      if (w.componentsGeneration() == generation) {
        steadyAllocations += count.count();
        ++steadyFrames;
      } else {
        count.discard();
      }
    }
    state.PauseTiming();
    w.stepFrames(5);
    state.ResumeTiming();
  }
  state.counters["shooters"] = double(shooters.size());
  state.counters["allocs/frame"] = double(allocations) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["allocs/steady_frame"] = double(steadyAllocations) / double(std::max<uint64_t>(1, steadyFrames));
  state.counters["unsteady_frames"] = double(uint64_t(state.iterations()) - steadyFrames);
  state.counters["effects_created"] = double(EffectPool::of(w).created() - created);
}
BENCHMARK(BM_HostFrame60ArmedCharacters)->Arg(0)->Arg(1);

// Bytes to one joined client per second of game time while the 60 fight: every character fires a
// rifle shot every 0.3 s at its neighbour (the host's own player too); the client's own character
// stands among them. Arg 0 is the same match without shots, for comparison.
void BM_BandwidthFighting60CharactersOneClient(benchmark::State& state) {
  ContentData data;
  if (!loadData(data, state)) return;
  for (auto _ : state) {
    bench::HostedSession hosted(data, bench::seeded(7), false);
    Session& host = hosted.session();
    Session client(data, bench::joiningClient());
    World& hw = host.world();
    World& cw = client.world();
    hosted.host(true);
    client.join(hosted.connect());
    auto stepBoth = [&] { bench::stepBoth(hw, cw); };
    NetworkManager& net = NetworkManager::of(hw);
    bench::stepUntilJoined(hw, cw);
    {
      WorldScope s(hw);
      host.startBattle();
    }
    bool asked = false;
    auto askOnce = [&] { bench::requestClientSpawnOnce(cw, asked); };
    if (!untilLanded(hw, bench::kCharacters, [&] {
          askOnce();
          stepBoth();
        })) {
      state.SkipWithError("not every character landed");
      return;
    }
    std::vector<Shooter> shooters;
    {
      WorldScope s(hw);
      shooters = arm(hw);
    }
    for (int f = 0; f < 120; ++f) stepBoth();
    TransportStats before = net.transportStats();
    uint64_t callsBefore = net.stats().callsSent;
    const int seconds = 30;
    for (int f = 0; f < 60 * seconds; ++f) {
      if (state.range(0) != 0 && f % 18 == 0) {
        WorldScope s(hw);
        fireAll(shooters);
      }
      stepBoth();
    }
    TransportStats after = net.transportStats();
    double down = double(after.wireBytesSent - before.wireBytesSent);
    state.counters["down_bytes_s"] = down / seconds;
    state.counters["down_kbit_s"] = down * 8 / 1000.0 / seconds;
    state.counters["shot_calls_s"] = double(net.stats().callsSent - callsBefore) / seconds;
    state.counters["shots_s"] = state.range(0) != 0 ? double(shooters.size()) * 60.0 / 18.0 : 0;
  }
}
BENCHMARK(BM_BandwidthFighting60CharactersOneClient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace valkor
