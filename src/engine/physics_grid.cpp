/*
 * Sorts item numbers into the cells of a horizontal grid, so that a query can visit a few cells in
 * place of all items. configure comes first; until it succeeds, rangeOf marks every range wide. A
 * caller gets a range from rangeOf, hands it to insert and later hands the same range to remove,
 * because the grid keeps no record of where an item lies. Cell lists share one pool, whose freed
 * entries insert takes before it grows the pool.
 */
#include "engine/physics_grid.h"

#include <algorithm>

namespace valkor {

namespace {
// An item over 8 by 8 cells still fits; one over 9 by 8, which is 72, goes to the wide list.
constexpr int kMaxCellsPerItem = 64;

bool finiteXZ(const Bounds& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
         std::isfinite(b.max.z);
}

// Fills the gap with the last element, so the order of the list changes, and a missing item is
// ignored.
void eraseOne(std::vector<int>& v, int item) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it == v.end()) return;
  *it = v.back();
  v.pop_back();
}
}  // namespace

void ColliderGrid::configure(const Bounds& region, float cellSize, int maxCellsPerAxis) {
  heads_.clear();
  pool_.clear();
  free_ = -1;
  wide_.clear();
  nx_ = nz_ = 0;
  // Written as a negation so that a NaN cell size is refused too; nx_ stays 0 and the grid
  // unconfigured.
  if (!finiteXZ(region) || !(cellSize > 0) || maxCellsPerAxis < 1) return;
  float w = std::max(region.max.x - region.min.x, 1e-3f), d = std::max(region.max.z - region.min.z, 1e-3f);
  // Cells grow to respect the limit per axis: a width of 1000 with a limit of 100 gives cells of
  // at least 10.
  cell_ = std::max({cellSize, w / float(maxCellsPerAxis), d / float(maxCellsPerAxis)});
  nx_ = std::max(1, int(std::ceil(w / cell_)));
  nz_ = std::max(1, int(std::ceil(d / cell_)));
  ox_ = region.min.x;
  oz_ = region.min.z;
  heads_.assign(size_t(nx_) * size_t(nz_), -1);
}

bool ColliderGrid::clampedCells(const Bounds& b, int& x0, int& z0, int& x1, int& z1) const {
  if (std::isnan(b.min.x) || std::isnan(b.min.z) || std::isnan(b.max.x) || std::isnan(b.max.z)) return false;
  auto cellOf = [this](float v, float origin, int n) {
    // The comparison is made in float, since converting an infinite or huge value to int is
    // undefined.
    float f = std::floor((v - origin) / cell_);
    return f < 0 ? 0 : (f >= float(n) ? n - 1 : int(f));
  };
  if (b.max.x < ox_ || b.max.z < oz_ || b.min.x > ox_ + cell_ * float(nx_) || b.min.z > oz_ + cell_ * float(nz_))
    return false;
  x0 = cellOf(b.min.x, ox_, nx_);
  x1 = cellOf(b.max.x, ox_, nx_);
  z0 = cellOf(b.min.z, oz_, nz_);
  z1 = cellOf(b.max.z, oz_, nz_);
  return true;
}

ColliderGrid::Range ColliderGrid::rangeOf(const Bounds& b) const {
  Range r;
  r.placed = true;
  // The far edges count as outside here, while clampedCells accepts an area that merely touches
  // them.
  if (!configured() || !finiteXZ(b) || b.min.x < ox_ || b.min.z < oz_ ||
      b.max.x >= ox_ + cell_ * float(nx_) || b.max.z >= oz_ + cell_ * float(nz_)) {
    r.wide = true;
    return r;
  }
  r.x0 = int((b.min.x - ox_) / cell_);
  r.x1 = std::min(nx_ - 1, int((b.max.x - ox_) / cell_));
  r.z0 = int((b.min.z - oz_) / cell_);
  r.z1 = std::min(nz_ - 1, int((b.max.z - oz_) / cell_));
  if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kMaxCellsPerItem) {
    r = {};
    r.placed = true;
    r.wide = true;
  }
  return r;
}

void ColliderGrid::insert(int item, const Range& r) {
  if (!r.placed) return;
  if (r.wide) {
    wide_.push_back(item);
    return;
  }
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      int& head = heads_[size_t(z) * size_t(nx_) + size_t(x)];
      int m = free_;
      if (m >= 0) {
        free_ = pool_[size_t(m)].next;
        pool_[size_t(m)] = {item, head};
      } else {
        m = int(pool_.size());
        pool_.push_back({item, head});
      }
      head = m;
    }
}

void ColliderGrid::remove(int item, const Range& r) {
  if (!r.placed) return;
  if (r.wide) {
    eraseOne(wide_, item);
    return;
  }
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      // link points at the index that leads to the entry, so the head and a later entry are
      // unlinked alike.
      int* link = &heads_[size_t(z) * size_t(nx_) + size_t(x)];
      while (*link >= 0 && pool_[size_t(*link)].item != item) link = &pool_[size_t(*link)].next;
      if (*link < 0) continue;
      int m = *link;
      *link = pool_[size_t(m)].next;
      pool_[size_t(m)].next = free_;
      free_ = m;
    }
}

}  // namespace valkor
