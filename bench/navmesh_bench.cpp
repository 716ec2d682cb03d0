// Building and querying a navigation mesh the size of the default map (1200 m square, boxes
// scattered over it), at the cell sizes a match may choose.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/navmesh.h"
#include "engine/navmesh_cache.h"
#include "engine/random.h"

namespace valkor {
namespace {

NavGeometry mapLike(int boxes) {
  NavGeometry g;
  g.addGround({0, 0, 0}, 600);
  Random r(7);
  for (int i = 0; i < boxes; ++i)
    g.addBox({r.range(-550.f, 550.f), 2, r.range(-550.f, 550.f)}, {r.range(4.f, 20.f), 4, r.range(4.f, 20.f)});
  return g;
}

void BM_NavMeshBuild(benchmark::State& state) {
  NavGeometry g = mapLike(80);
  NavMeshSettings s;
  s.cellSize = static_cast<float>(state.range(0)) / 10.f;
  int polys = 0;
  for (auto _ : state) {
    RecastNavMesh mesh;
    std::string error;
    if (!mesh.build(g, s, error)) state.SkipWithError(error.c_str());
    polys = mesh.polygonCount();
  }
  state.counters["polygons"] = polys;
}
BENCHMARK(BM_NavMeshBuild)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// The same map's mesh a second time: loaded from the bytes the cache keeps (arg 0: in memory,
// arg 1: from its file), against the build above.
void BM_NavMeshFromCache(benchmark::State& state) {
  NavGeometry g = mapLike(80);
  NavMeshSettings s;
  s.cellSize = 1;
  std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/valkor-bench-navcache";
  NavMeshCache cache;
  if (state.range(0) != 0) cache.setDirectory(dir);
  std::string error;
  {
    RecastNavMesh first;
    if (!cache.obtain(g, s, first, error)) state.SkipWithError(error.c_str());
  }
  for (auto _ : state) {
    if (state.range(0) != 0) cache.clearMemory();
    RecastNavMesh mesh;
    benchmark::DoNotOptimize(cache.obtain(g, s, mesh, error));
  }
}
BENCHMARK(BM_NavMeshFromCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NavMeshPath(benchmark::State& state) {
  RecastNavMesh mesh;
  std::string error;
  NavMeshSettings s;
  s.cellSize = 1;
  mesh.build(mapLike(80), s, error);
  Random r(3);
  std::vector<vec3> corners;
  for (auto _ : state) {
    vec3 a{r.range(-500.f, 500.f), 0, r.range(-500.f, 500.f)}, b{r.range(-500.f, 500.f), 0, r.range(-500.f, 500.f)};
    benchmark::DoNotOptimize(mesh.path(a, b, corners));
  }
}
BENCHMARK(BM_NavMeshPath);

}  // namespace
}  // namespace valkor
