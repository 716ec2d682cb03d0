#include "game/items/world_item_index.h"

namespace valkor {

namespace {
constexpr float kHalfExtent = 1024;  // the region of the grid; items beyond it are always visited
constexpr float kCell = 16;
}  // namespace

int WorldItemIndex::add(ItemData* item, vec3 position) {
  if (!grid_.configured())
    grid_.configure(Bounds{{-kHalfExtent, 0, -kHalfExtent}, {kHalfExtent, 0, kHalfExtent}}, kCell,
                    int(2 * kHalfExtent / kCell));
  int slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<int>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[size_t(slot)];
  s.item = item;
  s.position = position;
  s.cells = grid_.rangeOf(Bounds{position, position});  // a place off the grid is visited by every query
  grid_.insert(slot, s.cells);
  ++live_;
  return slot;
}

void WorldItemIndex::remove(int slot) {
  if (slot < 0 || size_t(slot) >= slots_.size() || !slots_[size_t(slot)].item) return;
  Slot& s = slots_[size_t(slot)];
  grid_.remove(slot, s.cells);
  s = Slot{};
  free_.push_back(slot);
  --live_;
}

}  // namespace valkor
