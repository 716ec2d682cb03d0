/*
 * Builds navigation meshes from simple geometry and checks the paths found on them, their saved
 * bytes, the cache that stores them and a crowd that steers over them. Most path checks use a
 * floor whose wall blocks the straight line, so a right answer has to go round an end. The cache
 * tests compare against a mesh built without the cache, byte for byte, and tell by the reported
 * source whether a mesh was built, remembered or read from its file. The crowd test closes a loop
 * in which the test itself moves the agent and reports its place back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/navmesh.h"
#include "engine/navmesh_cache.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// A 40 x 40 floor with a wall across its middle (x from -15 to 15 at z = 0, 2 m thick): the only
// ways from z < 0 to z > 0 lead around the wall's ends.
struct WalledFloor {
  vec3 wallCentre{0, 1.5f, 0};
  vec3 wallSize{30, 3, 2};
  RecastNavMesh mesh;

  WalledFloor() {
    NavGeometry g;
    g.addGround({0, 0, 0}, 20);
    g.addBox(wallCentre, wallSize);
    std::string error;
    // GoogleTest's ASSERT macros can't be used in a constructor, so a failed build is recorded
    // here but doesn't end the test. A test that needs the mesh has to assert for itself.
    EXPECT_TRUE(mesh.build(g, NavMeshSettings{}, error)) << error;
  }

  // Whether the segment a-b passes through the wall's footprint (sampled every 10 cm).
  bool crossesWall(vec3 a, vec3 b) const {
    float len = (b - a).magnitude();
    // At least one step, so two equal points don't divide by zero. The count is rounded down, so
    // samples can lie a little further apart than 10 cm: 0.35 m gives 3 steps of 11.7 cm.
    int steps = std::max(1, static_cast<int>(len / 0.1f));
    for (int i = 0; i <= steps; ++i) {
      vec3 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
      if (std::fabs(p.x - wallCentre.x) < wallSize.x / 2 && std::fabs(p.z - wallCentre.z) < wallSize.z / 2) return true;
    }
    return false;
  }
};

float length(const std::vector<vec3>& corners) {
  float sum = 0;
  // Starting at 1 gives 0 for an empty path or a single corner, where size() - 1 would wrap around
  // on an empty one.
  for (size_t i = 1; i < corners.size(); ++i) sum += (corners[i] - corners[i - 1]).magnitude();
  return sum;
}

TEST(NavMesh, APathRoutesAroundAnObstacleBetweenTwoPoints) {
  WalledFloor f;
  ASSERT_TRUE(f.mesh.ready());
  EXPECT_GT(f.mesh.polygonCount(), 0);
  vec3 from{0, 0, -8}, to{0, 0, 8};
  std::vector<vec3> corners;
  ASSERT_TRUE(f.mesh.path(from, to, corners));
  ASSERT_GE(corners.size(), 3u);  // at least one turn at an end of the wall
  for (size_t i = 1; i < corners.size(); ++i) EXPECT_FALSE(f.crossesWall(corners[i - 1], corners[i])) << i;
  // Past one end of the wall it is sqrt(15² + 7²) = 16.6 m to the near corner, 2 m along the end
  // and 16.6 m on, about 35 m in all.
  EXPECT_GT(length(corners), 30.f);  // around a 15 m half-wall, not the 16 m straight line
  EXPECT_NEAR(corners.front().z, -8, 0.5f);
  EXPECT_NEAR(corners.back().z, 8, 0.5f);
}

TEST(NavMesh, PositionsAndPathsOffTheMeshAreRefused) {
  WalledFloor f;
  vec3 out;
  EXPECT_TRUE(f.mesh.samplePosition({5, 1, 5}, 2, out));
  EXPECT_NEAR(out.y, 0, 0.5f);
  EXPECT_FALSE(f.mesh.samplePosition({100, 0, 100}, 2, out));  // beyond the floor
  EXPECT_FALSE(f.mesh.samplePosition({NAN, 0, 0}, 2, out));
  // Filled beforehand, so the check for an empty list shows that a refused path clears its output.
  std::vector<vec3> corners{{1, 2, 3}};
  EXPECT_FALSE(f.mesh.path({0, 0, -8}, {100, 0, 100}, corners));
  EXPECT_TRUE(corners.empty());
  EXPECT_FALSE(f.mesh.path({0, 0, -8}, {INFINITY, 0, 0}, corners));
}

TEST(NavMesh, ASavedMeshLoadsAgainAndDamagedBytesKeepThePreviousMesh) {
  WalledFloor f;
  std::vector<uint8_t> bytes = f.mesh.save();
  ASSERT_FALSE(bytes.empty());

  RecastNavMesh copy;
  std::string error;
  ASSERT_TRUE(copy.load(bytes, error)) << error;
  std::vector<vec3> a, b;
  ASSERT_TRUE(f.mesh.path({0, 0, -8}, {0, 0, 8}, a));
  ASSERT_TRUE(copy.path({0, 0, -8}, {0, 0, 8}, b));
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ((a[i] - b[i]).magnitude(), 0.f);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = bytes;
  // Length and first byte stay right here, so the load can only notice the damage by checking the
  // contents.
  flipped[bytes.size() / 2] ^= 0x40;
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 3));
  std::vector<uint8_t> foreign = bytes;
  foreign[0] = 'X';
  for (const Case& c : {Case{"empty", {}}, Case{"flipped bit", flipped}, Case{"truncated", cut},
                        Case{"foreign magic", foreign}}) {
    EXPECT_FALSE(copy.load(c.bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(copy.path({0, 0, -8}, {0, 0, 8}, b)) << c.what;  // the previous mesh still answers
  }
}

NavGeometry walled() {
  NavGeometry g;
  g.addGround({0, 0, 0}, 20);
  g.addBox({0, 1.5f, 0}, {30, 3, 2});
  return g;
}

TEST(NavMeshCache, ACachedMeshIsTheBuiltMeshFromMemoryAndFromItsFileInALaterRun) {
  test::TempDir dir;
  NavGeometry g = walled();
  RecastNavMesh fresh;
  std::string error;
  ASSERT_TRUE(fresh.build(g, NavMeshSettings{}, error)) << error;

  NavMeshCache first;
  first.setDirectory(dir.path());
  NavMeshCache::Source from{};
  RecastNavMesh a, b;
  ASSERT_TRUE(first.obtain(g, NavMeshSettings{}, a, error, &from));
  EXPECT_EQ(from, NavMeshCache::Source::Built);
  ASSERT_TRUE(first.obtain(g, NavMeshSettings{}, b, error, &from));
  EXPECT_EQ(from, NavMeshCache::Source::Memory);
  // Its memory starts empty, so the mesh can only come from the file that the first cache's build
  // left in the shared directory.
  NavMeshCache later;  // another run: only the file is left
  later.setDirectory(dir.path());
  RecastNavMesh c;
  ASSERT_TRUE(later.obtain(g, NavMeshSettings{}, c, error, &from));
  EXPECT_EQ(from, NavMeshCache::Source::File);
  std::vector<vec3> expected, corners;
  // Both ways round the wall are equally long here, about 13.5 + 2 + 21.9 m, so equal corners also
  // mean that each mesh settles the tie the same way.
  ASSERT_TRUE(fresh.path({-5, 0, -10}, {5, 0, 10}, expected));
  for (RecastNavMesh* m : {&a, &b, &c}) {
    EXPECT_EQ(m->save(), fresh.save());
    ASSERT_TRUE(m->path({-5, 0, -10}, {5, 0, 10}, corners));
    ASSERT_EQ(corners.size(), expected.size());
    for (size_t i = 0; i < corners.size(); ++i) EXPECT_EQ((corners[i] - expected[i]).sqrMagnitude(), 0.f);
  }

  // Another setting or another obstacle is another mesh.
  NavMeshSettings coarse;
  coarse.cellSize = 1;
  NavGeometry moved = g;
  // Vertices are a flat list of x, y, z, so this shifts one corner in x. The counts stay the same,
  // so the key has to cover the values.
  moved.vertices[0] += 1;
  EXPECT_NE(NavMeshCache::key(g, coarse), NavMeshCache::key(g, NavMeshSettings{}));
  EXPECT_NE(NavMeshCache::key(moved, NavMeshSettings{}), NavMeshCache::key(g, NavMeshSettings{}));
}

TEST(NavMeshCache, ADamagedOrUnwritableCacheCostsOnlyTheRebuild) {
  test::TempDir dir;
  NavGeometry g = walled();
  std::string error;
  // The path is worked out from the same key the cache will use, so the bad bytes land where
  // obtain looks first.
  const std::filesystem::path file = NavMeshCache::fileOf(dir.path(), NavMeshCache::key(g, NavMeshSettings{}));
  RecastNavMesh fresh;
  ASSERT_TRUE(fresh.build(g, NavMeshSettings{}, error));
  std::vector<uint8_t> good = fresh.save();
  for (std::vector<uint8_t> bad : {std::vector<uint8_t>{}, std::vector<uint8_t>(good.begin(), good.end() - 7),
                                   std::vector<uint8_t>(good.size(), 0x5a)}) {
    {
      // The inner block closes the stream before the cache reads the file; otherwise the bytes
      // could still sit in the stream's buffer.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    }
    // A new cache for each kind of damage, as one that already held the mesh in memory would not
    // need the file.
    NavMeshCache cache;
    cache.setDirectory(dir.path());
    NavMeshCache::Source from{};
    RecastNavMesh m;
    ASSERT_TRUE(cache.obtain(g, NavMeshSettings{}, m, error, &from)) << bad.size();
    EXPECT_EQ(from, NavMeshCache::Source::Built);
    EXPECT_EQ(m.save(), good);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), good) << "the file is replaced";
  }
  // A directory that is a file: nothing can be written, the mesh is still built.
  NavMeshCache cache;
  cache.setDirectory(file);
  RecastNavMesh m;
  EXPECT_TRUE(cache.obtain(g, NavMeshSettings{}, m, error));
  EXPECT_EQ(m.save(), good);
  // No geometry: the build's error, nothing stored.
  EXPECT_FALSE(cache.obtain(NavGeometry{}, NavMeshSettings{}, m, error));
  EXPECT_FALSE(error.empty());
}

TEST(NavMesh, GeometryWithoutAWalkableSurfaceIsAClearError) {
  RecastNavMesh mesh;
  std::string error;
  NavGeometry none;
  EXPECT_FALSE(mesh.build(none, NavMeshSettings{}, error));
  EXPECT_FALSE(error.empty());
  NavGeometry bad;
  bad.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Index 7 points past the three vertices, whose valid indices are 0 to 2.
  bad.triangles = {0, 1, 7};
  EXPECT_FALSE(mesh.build(bad, NavMeshSettings{}, error));
  NavMeshSettings zero;
  zero.cellSize = 0;
  NavGeometry floor;
  floor.addGround({}, 5);
  EXPECT_FALSE(mesh.build(floor, zero, error));
  EXPECT_FALSE(mesh.ready());
}

// The crowd proposes velocities only; the caller moves its agent and reports where it is, as a
// character's motor does.
TEST(NavCrowd, AnAgentMovedByItsOwnMotorReachesATargetBehindTheWall) {
  WalledFloor f;
  NavCrowd crowd(f.mesh, 4);
  ASSERT_TRUE(crowd.ready());
  vec3 pos{0, 0, -8};
  int agent = crowd.add(pos, {});
  ASSERT_GE(agent, 0);
  ASSERT_TRUE(crowd.setTarget(agent, {0, 0, 8}));
  const float dt = 1.f / 30;
  int steps = 0;
  // The limit is 60 s of steps. Ending below it, as checked afterwards, means the agent became
  // idle near its target and the loop did not just run out.
  for (; steps < 30 * 60 && !crowd.idle(agent, 0.5f); ++steps) {
    crowd.update(dt);
    vec3 v = crowd.velocity(agent);
    vec3 next = pos + vec3{v.x, 0, v.z} * dt;
    EXPECT_FALSE(f.crossesWall(pos, next));
    pos = next;
    // The crowd has to hear where the agent really went before the next update, or it would steer
    // from a place the agent is not at. Only x and z are moved, so the agent stays at y = 0.
    crowd.syncPosition(agent, pos);
  }
  EXPECT_LT(steps, 30 * 60);
  EXPECT_NEAR(pos.z, 8, 0.6f);
  EXPECT_EQ(crowd.velocity(99).magnitude(), 0.f);  // unknown agents have no velocity
  EXPECT_FALSE(crowd.setTarget(agent, {500, 0, 500}));
}

}  // namespace
}  // namespace valkor
