/*
 * Hands out handle slots and takes them back, so that a handle kept after its object's removal
 * stops resolving. Removal raises the slot's generation before the index is reused. A thread-local
 * map redirects handles while a RefRemapScope is open, and scopes nest because each restores the
 * map it replaced.
 */
#include "engine/ref.h"

namespace valkor {

namespace {
thread_local const std::unordered_map<HandleId, HandleId, HandleIdHash>* g_remap = nullptr;
}

HandleId HandleTable::add(Object* o) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
    slots_[index].object = o;
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({o, 1});
    // Every slot may be freed at once: with that room kept now, removing never allocates.
    if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
  }
  ++live_;
  return {index, slots_[index].generation};
}

void HandleTable::remove(HandleId id) {
  // A second removal of the same id fails the generation test, so an index cannot enter free_
  // twice.
  if (id.index == 0 || id.index >= slots_.size() || slots_[id.index].generation != id.generation)
    return;
  Slot& s = slots_[id.index];
  s.object = nullptr;
  ++s.generation;
  // After wrapping, the count skips 0, the generation of a default HandleId.
  if (s.generation == 0) s.generation = 1;
  free_.push_back(id.index);
  --live_;
}

RefRemapScope::RefRemapScope(const std::unordered_map<HandleId, HandleId, HandleIdHash>* map)
    : previous_(g_remap) {
  g_remap = map;
}

RefRemapScope::~RefRemapScope() { g_remap = previous_; }

HandleId RefRemapScope::remap(HandleId id) {
  if (!g_remap || id.index == 0) return id;
  auto it = g_remap->find(id);
  return it == g_remap->end() ? id : it->second;
}

}  // namespace valkor
