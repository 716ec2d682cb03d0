// Speed of the physics system in a match-sized scene: a ground, 200 box obstacles on a 400 m square
// and 60 character controllers walking among them.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics.h"
#include "engine/world.h"

namespace valkor {
namespace {

// Walks its object at a heading every frame, turning a quarter now and then so that the walkers
// keep meeting obstacles.
class Walker : public Component {
  VALKOR_COMPONENT(Walker, Component)

 public:
  vec3 heading{};
  CharacterController* controller = nullptr;
  int frames = 0;
  void onFrame() override {
    if (++frames % 240 == 0) heading = {-heading.z, 0, heading.x};
    controller->simpleMove(heading);
  }
};

struct Scene {
  std::unique_ptr<World> world;
  std::vector<CharacterController*> walkers;

  Scene() {
    world = std::make_unique<World>();
    WorldScope scope(*world);
    Random& r = world->random();
    world->createObject("ground")->addComponent<GroundCollider>();
    for (int i = 0; i < 200; ++i) {
      SceneObject* o = world->createObject("obstacle");
      float sx = r.range(1.f, 6.f), sy = r.range(1.f, 4.f), sz = r.range(1.f, 6.f);
      o->transform.localPosition = {r.range(-200.f, 200.f), sy / 2, r.range(-200.f, 200.f)};
      if (i % 4 == 0) o->transform.localRotation = quat::euler(0, r.range(0.f, 90.f), 0);
      o->addComponent<BoxCollider>()->size = {sx, sy, sz};
    }
    for (int i = 0; i < 60; ++i) {
      SceneObject* o = world->createObject("walker");
      o->transform.localPosition = {r.range(-150.f, 150.f), 0, r.range(-150.f, 150.f)};
      auto* cc = o->addComponent<CharacterController>();
      cc->center = {0, 1, 0};
      walkers.push_back(cc);
      auto* w = o->addComponent<Walker>();
      w->controller = cc;
      float a = r.range(0.f, 2 * kPi);
      w->heading = vec3{std::sin(a), 0, std::cos(a)} * 5.f;
    }
    world->stepFrames(2);
  }
};

// One whole frame: every controller walks at 5 m/s with gravity from its onFrame, and the frame's
// physics (placement sync, fixed steps, trigger pass) runs.
void BM_SixtyControllersWalkAmong200Boxes(benchmark::State& state) {
  Scene s;
  for (auto _ : state) s.world->step();
  state.counters["controllers"] = double(s.walkers.size());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixtyControllersWalkAmong200Boxes);

// 1000 ray casts straight down from random points above the same scene.
void BM_ThousandDownwardRaycasts(benchmark::State& state) {
  Scene s;
  WorldScope scope(*s.world);
  PhysicsSystem& p = physics(*s.world);
  std::vector<vec3> origins;
  Random& r = s.world->random();
  for (int i = 0; i < 1000; ++i) origins.push_back({r.range(-200.f, 200.f), 50, r.range(-200.f, 200.f)});
  int hits = 0;
  for (auto _ : state) {
    for (const vec3& o : origins) {
      RaycastHit hit;
      hits += p.raycast(o, vec3::down(), hit);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rays/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandDownwardRaycasts);

// Long horizontal rays (line-of-sight checks across the map) through the same scene.
void BM_ThousandLevelRaycasts(benchmark::State& state) {
  Scene s;
  WorldScope scope(*s.world);
  PhysicsSystem& p = physics(*s.world);
  std::vector<std::pair<vec3, vec3>> rays;
  Random& r = s.world->random();
  for (int i = 0; i < 1000; ++i) {
    float a = r.range(0.f, 2 * kPi);
    rays.push_back({{r.range(-200.f, 200.f), 1.5f, r.range(-200.f, 200.f)}, {std::sin(a), 0, std::cos(a)}});
  }
  int hits = 0;
  for (auto _ : state) {
    for (auto& [o, d] : rays) {
      RaycastHit hit;
      hits += p.raycast(o, d, 100, kAllLayers, hit);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rays/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandLevelRaycasts);

}  // namespace
}  // namespace valkor
