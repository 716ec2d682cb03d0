#pragma once
// Heap allocations made by this program while counting is on: operator new is replaced for the
// whole benchmark program (alloc_counter.cpp), so every allocation of the game code is seen.

#include <cstdint>

namespace valkor::bench {

struct AllocCounter {
  static bool counting;
  static uint64_t allocations;
};

// Counts the allocations made while it lives.
class CountAllocations {
 public:
  CountAllocations() : start_(AllocCounter::allocations) { AllocCounter::counting = true; }
  ~CountAllocations() { AllocCounter::counting = false; }
  uint64_t count() const { return AllocCounter::allocations - start_; }

 private:
  uint64_t start_;
};

}  // namespace valkor::bench
