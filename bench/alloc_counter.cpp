/*
 * Replaces the global operator new and delete so that allocate() can count each request made while
 * counting is set and, within the trace budget, keep its call stack in a fixed array. endTrace()
 * later prints or drops those stacks. Memory comes from malloc or aligned_alloc, so every delete
 * form ends in free.
 */
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>


namespace {

// VALKOR_ALLOC_TRACE=N prints the call stack of the first N counted allocations to standard error
// (pipe through c++filt), to find what a frame that should allocate nothing still allocates. The
// stacks of a count are kept until it ends and dropped with it when the count is discarded.
struct Trace {
  void* frames[24];
  int depth;
};
constexpr int kKeptTraces = 256;
Trace kept[kKeptTraces];
int keptCount = 0;
long printed = 0;

long traceBudget() {
  // Read once; an unset, non-numeric or negative value gives 0, which turns tracing off.
  static long budget = [] {
    const char* v = std::getenv("VALKOR_ALLOC_TRACE");
    long n = v ? std::strtol(v, nullptr, 10) : 0;
    if (n > 0) {
      void* warm[1];
      backtrace(warm, 1);  // loads the unwinder now, not inside a counted allocation
    }
    return n > 0 ? n : 0;
  }();
  return budget;
}

void trace() {
  static bool inside = false;
  // The flag stops recursion if backtrace() itself allocates. Kept stacks count against the budget
  // before they are printed: with a budget of 10 and 8 printed, two more are kept.
  if (inside || keptCount >= kKeptTraces || printed + keptCount >= traceBudget()) return;
  inside = true;
  Trace& t = kept[keptCount++];
  t.depth = backtrace(t.frames, 24);
  inside = false;
}

void* allocate(std::size_t n, std::size_t align) {
  if (valkor::bench::AllocCounter::counting) {
    ++valkor::bench::AllocCounter::allocations;
    if (traceBudget()) trace();
  }
  // malloc(0) may return null, which would be taken for a failure below.
  if (n == 0) n = 1;
  // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
  // 163 / 64 * 64 = 128.
  void* p = align <= alignof(std::max_align_t) ? std::malloc(n) : std::aligned_alloc(align, (n + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n, alignof(std::max_align_t)); }
void* operator new[](std::size_t n) { return allocate(n, alignof(std::max_align_t)); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program, so failure becomes null.
  try {
    return allocate(n, alignof(std::max_align_t));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n, alignof(std::max_align_t));
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace valkor::bench {
bool AllocCounter::counting = false;
uint64_t AllocCounter::allocations = 0;

void AllocCounter::endTrace(bool print) {
  if (print) {
    for (int i = 0; i < keptCount; ++i) {
      static const char kHeader[] = "--- counted allocation\n";
      ssize_t ignored = write(2, kHeader, sizeof kHeader - 1);
      (void)ignored;
      // Skips the innermost frame, the tracing code itself; a depth of 1 or less prints nothing.
      backtrace_symbols_fd(kept[i].frames + 1, kept[i].depth > 1 ? kept[i].depth - 1 : 0, 2);
    }
    printed += keptCount;
  }
  // Dropped stacks are not added to printed, so their share of the budget is free again.
  keptCount = 0;
}
}  // namespace valkor::bench
