#pragma once
// A uniform grid over the horizontal plane that narrows the colliders a query has to look at.
// Items are small integers (the physics system's collider slots). An item lies in every cell its
// bounds cover; items outside the grid's region, unbounded, or covering too many cells are kept in
// one list that every query sees.
//
// A cell is a list threaded through one pool of memberships, whose freed entries are reused: once
// the pool has reached the most memberships the world has had at once, moving colliders from cell
// to cell allocates nothing.

#include <cmath>
#include <vector>

#include "engine/physics.h"
#include "engine/physics_grid_fwd.h"

namespace valkor {

class ColliderGrid {
 public:
  using Range = GridRange;

  struct Membership {
    int item;
    int next;  // the next membership of the same cell (or of the free list); -1 ends it
  };
  // The items of one cell, in no particular order.
  class CellItems {
   public:
    struct iterator {
      const Membership* pool;
      int at;
      int operator*() const { return pool[at].item; }
      iterator& operator++() {
        at = pool[at].next;
        return *this;
      }
      bool operator!=(const iterator& o) const { return at != o.at; }
    };
    CellItems(const Membership* pool, int head) : pool_(pool), head_(head) {}
    iterator begin() const { return {pool_, head_}; }
    iterator end() const { return {pool_, -1}; }

   private:
    const Membership* pool_;
    int head_;
  };

  // Empties the grid and covers `region` (x and z only) with square cells.
  void configure(const Bounds& region, float cellSize, int maxCellsPerAxis);
  bool configured() const { return nx_ > 0; }

  Range rangeOf(const Bounds& b) const;
  void insert(int item, const Range& r);
  void remove(int item, const Range& r);
  const std::vector<int>& wide() const { return wide_; }
  // Room for twice the memberships there are now (after laying the grid out), so that colliders
  // straddling more cells than they did allocate nothing.
  void keepRoom() {
    pool_.reserve(2 * pool_.size() + 64);
    wide_.reserve(2 * wide_.size() + 16);
  }

  // Calls fn(item) for the items of every cell that overlaps the area in x and z (an item may come
  // more than once), not including the wide list.
  template <class Fn>
  void forArea(const Bounds& area, Fn&& fn) const {
    if (!configured()) return;
    int x0, z0, x1, z1;
    if (!clampedCells(area, x0, z0, x1, z1)) return;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        for (int item : cell(size_t(z) * size_t(nx_) + size_t(x))) fn(item);
  }

  // Walks the cells a ray (unit direction) crosses, nearest first, up to maxT; calls
  // visit(CellItems, tLeave) for each, where tLeave is where the ray leaves that cell. Stops when visit
  // returns false.
  template <class Fn>
  void forRay(vec3 o, vec3 d, float maxT, Fn&& visit) const {
    if (!configured()) return;
    const float minX = ox_, minZ = oz_, maxX = ox_ + cell_ * float(nx_), maxZ = oz_ + cell_ * float(nz_);
    float t0 = 0, t1 = maxT;
    if (!clip(o.x, d.x, minX, maxX, t0, t1) || !clip(o.z, d.z, minZ, maxZ, t0, t1)) return;
    float px = o.x + d.x * t0, pz = o.z + d.z * t0;
    int cx = std::clamp(int(std::floor((px - ox_) / cell_)), 0, nx_ - 1);
    int cz = std::clamp(int(std::floor((pz - oz_) / cell_)), 0, nz_ - 1);
    const int sx = d.x > 0 ? 1 : -1, sz = d.z > 0 ? 1 : -1;
    const float inf = kInfinity;
    float tMaxX = inf, tMaxZ = inf, dX = inf, dZ = inf;
    if (std::fabs(d.x) > 1e-12f) {
      float edge = ox_ + cell_ * float(cx + (sx > 0 ? 1 : 0));
      tMaxX = (edge - o.x) / d.x;
      dX = cell_ / std::fabs(d.x);
    }
    if (std::fabs(d.z) > 1e-12f) {
      float edge = oz_ + cell_ * float(cz + (sz > 0 ? 1 : 0));
      tMaxZ = (edge - o.z) / d.z;
      dZ = cell_ / std::fabs(d.z);
    }
    for (;;) {
      float leave = std::min(tMaxX, tMaxZ);
      if (!visit(cell(size_t(cz) * size_t(nx_) + size_t(cx)), leave)) return;
      if (leave >= t1) return;
      if (tMaxX < tMaxZ) {
        cx += sx;
        tMaxX += dX;
        if (cx < 0 || cx >= nx_) return;
      } else {
        cz += sz;
        tMaxZ += dZ;
        if (cz < 0 || cz >= nz_) return;
      }
    }
  }

 private:
  CellItems cell(size_t index) const { return {pool_.data(), heads_[index]}; }
  static bool clip(float o, float d, float lo, float hi, float& t0, float& t1) {
    if (std::fabs(d) < 1e-12f) return o >= lo && o <= hi;
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  }
  bool clampedCells(const Bounds& b, int& x0, int& z0, int& x1, int& z1) const;

  float ox_ = 0, oz_ = 0, cell_ = 1;
  int nx_ = 0, nz_ = 0;
  std::vector<int> heads_;  // per cell, its first membership or -1
  std::vector<Membership> pool_;
  int free_ = -1;  // the first unused membership
  std::vector<int> wide_;
};

}  // namespace valkor
