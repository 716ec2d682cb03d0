#pragma once
// Where the world items of one world lie: a uniform grid over the ground (the physics system's
// grid structure) that the pickup look-up asks instead of walking every object. World items
// register when they start and leave when destroyed; they never move, so the index costs nothing
// per frame and world items need no collider of their own.

#include <vector>

#include "engine/engine.h"
#include "engine/physics_grid.h"

namespace valkor {

class ItemData;

class WorldItemIndex {
 public:
  static WorldItemIndex& of(World& w) { return w.state<WorldItemIndex>(); }

  // Returns the slot of the item.
  int add(ItemData* item, vec3 position);
  void remove(int slot);
  // Calls fn(item, position) for every registered item whose cells meet the square of half size
  // `reach` around `centre` (the caller tests the distance).
  template <class Fn>
  void forNear(vec3 centre, float reach, Fn&& fn) {
    if (!grid_.configured() || !(reach >= 0)) return;
    Bounds area{centre - vec3{reach, reach, reach}, centre + vec3{reach, reach, reach}};
    auto visit = [&](int i) {
      const Slot& s = slots_[size_t(i)];
      if (s.item) fn(s.item, s.position);
    };
    for (int i : grid_.wide()) visit(i);
    grid_.forArea(area, visit);
  }
  // Calls fn(item, position) once for every registered item.
  template <class Fn>
  void forEach(Fn&& fn) const {
    for (const Slot& s : slots_)
      if (s.item) fn(s.item, s.position);
  }
  size_t count() const { return live_; }

 private:
  struct Slot {
    ItemData* item = nullptr;
    vec3 position{};
    GridRange cells;
  };
  ColliderGrid grid_;
  std::vector<Slot> slots_;
  std::vector<int> free_;
  size_t live_ = 0;
};

}  // namespace valkor
