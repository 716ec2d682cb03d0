#pragma once
// What the physics system's header needs to know of its grid.

namespace valkor {

class ColliderGrid;

// The cells one collider occupies in the grid.
struct GridRange {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  bool wide = false;    // in the list every query sees
  bool placed = false;  // in the grid at all
  bool operator==(const GridRange&) const = default;
};

}  // namespace valkor
