#pragma once
// Heap allocations made by this program while counting is on: operator new is replaced for the
// whole benchmark program (alloc_counter.cpp), so every allocation of the game code is seen.

#include <cstdint>

namespace valkor::bench {

struct AllocCounter {
  static bool counting;
  static uint64_t allocations;
  // Prints (or drops) the stacks kept under VALKOR_ALLOC_TRACE since the last call.
  static void endTrace(bool print);
};

// Counts the allocations made while it lives.
class CountAllocations {
 public:
  CountAllocations() : start_(AllocCounter::allocations) { AllocCounter::counting = true; }
  ~CountAllocations() {
    AllocCounter::counting = false;
    AllocCounter::endTrace(!discarded_);
  }
  // This count is left out: its traced stacks are dropped.
  void discard() { discarded_ = true; }
  uint64_t count() const { return AllocCounter::allocations - start_; }

 private:
  uint64_t start_;
  bool discarded_ = false;
};

}  // namespace valkor::bench
