#pragma once
// Built navigation meshes kept by a key of what they were built from, so that a map that did not
// change is built once: in memory for the life of the process and, when a directory is set, in one
// file per key there, shared between runs.
//
// A stored mesh is the built mesh's own bytes, so a mesh taken from the cache answers every query
// exactly as a fresh build would. A file is written whole under a temporary name and then renamed,
// so that a reader never sees half of one; a file that does not load (damaged, truncated, another
// format) is built again and replaced. A directory that cannot be written only costs the rebuild.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/navmesh.h"

namespace valkor {

class NavMeshCache {
 public:
  enum class Source : uint8_t { Built, Memory, File };

  // The process's cache.
  static NavMeshCache& shared();

  // Where meshes are kept between runs; empty: in memory only (the default).
  void setDirectory(std::filesystem::path dir);
  std::filesystem::path directory() const;

  // Fills `mesh` with the mesh of `geometry` built with `settings`, from the cache when it holds
  // one, else built and stored; false with `error` set when the geometry gives no mesh.
  bool obtain(const NavGeometry& geometry, const NavMeshSettings& settings, RecastNavMesh& mesh,
              std::string& error, Source* from = nullptr);

  // What identifies a build: the geometry, every setting and the build's own version.
  static uint64_t key(const NavGeometry& geometry, const NavMeshSettings& settings);
  // The file of `key` under `dir`.
  static std::filesystem::path fileOf(const std::filesystem::path& dir, uint64_t key);
  // Forgets the meshes kept in memory (the files stay).
  void clearMemory();

 private:
  struct Kept {
    uint64_t key;
    std::vector<uint8_t> bytes;
  };
  static constexpr size_t kMemoryMeshes = 4;  // the maps of a run; the oldest goes first

  bool fromMemory(uint64_t key, RecastNavMesh& mesh);
  void keep(uint64_t key, std::vector<uint8_t> bytes);

  mutable std::mutex mutex_;
  std::filesystem::path dir_;
  std::vector<Kept> memory_;
};

}  // namespace valkor
