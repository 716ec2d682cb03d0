/*
 * Gets a navigation mesh from the cheapest place that has it: the meshes kept in memory, then the
 * file named by the key, then a full build. The key is a hash of the inputs, a mesh found in a
 * file is also kept in memory, and a built one goes to both. The list in memory and the directory
 * share one mutex, which is not held while a file is read or a mesh is built, so two threads that
 * miss on the same key at once can both build it.
 */
#include "engine/navmesh_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

namespace valkor {

namespace {

// Raised whenever the build's steps or fixed parameters change, so that no run loads a mesh that
// the current build would not make.
constexpr uint64_t kBuildVersion = 1;

// Folds bytes in one at a time, xor and then multiply, with unsigned wrap-around, so the order in
// which values are fed is part of the result.
struct Hasher {
  uint64_t h = 1469598103934665603ULL;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
  }
  template <class T>
  void value(const T& v) {
    // Hashes the object's raw bytes: a T with padding would give unstable keys, and 0.0f and -0.0f
    // give different ones.
    bytes(&v, sizeof v);
  }
};

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes under a name of this process and renames it into place, so that concurrent runs never
// read a half-written file; false (and nothing left behind) on any failure.
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::filesystem::path tmp = path;
  tmp += fmt::format(".{}.tmp", static_cast<long>(::getpid()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail to reach the file only now, so the stream is tested after the flush
    // and before the rename.
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

}  // namespace

NavMeshCache& NavMeshCache::shared() {
  static NavMeshCache cache;
  return cache;
}

void NavMeshCache::setDirectory(std::filesystem::path dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  dir_ = std::move(dir);
}

std::filesystem::path NavMeshCache::directory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dir_;
}

void NavMeshCache::clearMemory() {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_.clear();
}

uint64_t NavMeshCache::key(const NavGeometry& g, const NavMeshSettings& s) {
  Hasher h;
  h.value(kBuildVersion);
  // The counts go in ahead of the data, so the border between vertices and triangles is part of
  // the key.
  h.value(g.vertices.size());
  h.bytes(g.vertices.data(), g.vertices.size() * sizeof(float));
  h.value(g.triangles.size());
  h.bytes(g.triangles.data(), g.triangles.size() * sizeof(int));
  for (float v : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                  s.maxEdgeLength})
    h.value(v);
  return h.h;
}

std::filesystem::path NavMeshCache::fileOf(const std::filesystem::path& dir, uint64_t key) {
  return dir / fmt::format("navmesh-{:016x}.bin", key);
}

bool NavMeshCache::fromMemory(uint64_t key, RecastNavMesh& mesh) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Kept& k : memory_) {
    std::string ignored;
    // A hit does not move the entry, so its age counts from when it was kept, not from its last
    // use.
    if (k.key == key) return mesh.load(k.bytes, ignored);
  }
  return false;
}

void NavMeshCache::keep(uint64_t key, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An entry with the same key goes first, so replacing it does not push out another mesh. With
  // four other meshes held, the front one is dropped to make room.
  auto same = std::find_if(memory_.begin(), memory_.end(), [&](const Kept& k) { return k.key == key; });
  if (same != memory_.end()) memory_.erase(same);
  if (memory_.size() >= kMemoryMeshes) memory_.erase(memory_.begin());
  memory_.push_back({key, std::move(bytes)});
}

bool NavMeshCache::obtain(const NavGeometry& geometry, const NavMeshSettings& settings, RecastNavMesh& mesh,
                          std::string& error, Source* from) {
  const uint64_t k = key(geometry, settings);
  if (fromMemory(k, mesh)) {
    if (from) *from = Source::Memory;
    return true;
  }
  std::filesystem::path dir = directory();
  std::filesystem::path file = dir.empty() ? std::filesystem::path() : fileOf(dir, k);
  if (!file.empty()) {
    std::vector<uint8_t> bytes;
    std::string ignored;
    if (readFile(file, bytes) && mesh.load(bytes, ignored)) {
      keep(k, std::move(bytes));
      if (from) *from = Source::File;
      return true;
    }
  }
  if (!mesh.build(geometry, settings, error)) return false;
  std::vector<uint8_t> bytes = mesh.save();
  // The file is written before the bytes are moved into the list in memory, which takes them away
  // from here.
  if (!file.empty()) writeFile(file, bytes);
  keep(k, std::move(bytes));
  if (from) *from = Source::Built;
  return true;
}

}  // namespace valkor
