#pragma once
// The newest entries of a component's log (audio calls, animator writes), for tests and tools.
//
// The log is a ring of at most `capacity` entries. Its owner reserves the storage when it is
// created (or it is reserved at the first entry), so logging allocates nothing. Names in entries are
// interned (`internName`), so an entry holds no storage of its own either.

#include <cstddef>
#include <string_view>
#include <vector>

namespace valkor {

// A view of `name` that lives as long as the program. Each distinct name is stored once; the
// names logged are a small set (clips, parameters, states), so the table only grows at first use.
// Safe to call from several threads.
std::string_view internName(std::string_view name);

template <class Entry>
class RecentLog {
 public:
  // Adds `e` as the newest entry, dropping the oldest one once `capacity` entries are kept.
  // A capacity of 0 keeps nothing; lowering it keeps the newest entries.
  void push(size_t capacity, const Entry& e) {
    if (capacity == 0) return;
    if (ring_.size() > capacity) {
      std::vector<Entry> newest = ordered();
      ring_.assign(newest.end() - static_cast<long>(capacity), newest.end());
      head_ = 0;
    }
    if (ring_.size() < capacity) {
      if (ring_.capacity() < capacity) ring_.reserve(capacity);
      ring_.push_back(e);
      return;
    }
    ring_[head_] = e;
    head_ = (head_ + 1) % ring_.size();
  }

  void reserve(size_t capacity) { ring_.reserve(capacity); }

  // Oldest first (allocates; for tests and tools).
  std::vector<Entry> ordered() const {
    std::vector<Entry> out;
    out.reserve(ring_.size());
    for (size_t i = 0; i < ring_.size(); ++i) out.push_back(at(i));
    return out;
  }

  size_t size() const { return ring_.size(); }
  // The i-th entry, oldest first; i < size().
  const Entry& at(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  const Entry* newest() const { return ring_.empty() ? nullptr : &at(ring_.size() - 1); }

  void clear() {
    ring_.clear();
    head_ = 0;
  }

 private:
  std::vector<Entry> ring_;
  size_t head_ = 0;  // the oldest entry once the ring is full
};

}  // namespace valkor
