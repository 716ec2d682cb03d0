#pragma once
// A profile store that reads what it was given and refuses every write and delete with a fixed
// status, as a database locked by another process or on a full disk does.

#include <string>
#include <utility>

#include "platform/prefs.h"

namespace valkor::test {

class RefusingPrefs final : public Prefs {
 public:
  explicit RefusingPrefs(WriteStatus refusal = {WriteStatus::Locked, "the test holds the lock"})
      : refusal_(std::move(refusal)) {}
  MemoryPrefs& values() { return values_; }

  int32_t getInt(std::string_view key, int32_t def = 0) override { return values_.getInt(key, def); }
  WriteStatus setInt(std::string_view, int32_t) override { return refusal_; }
  std::string getString(std::string_view key, std::string_view def = {}) override {
    return values_.getString(key, def);
  }
  WriteStatus setString(std::string_view, std::string_view) override { return refusal_; }
  bool hasKey(std::string_view key) override { return values_.hasKey(key); }
  WriteStatus deleteKey(std::string_view) override { return refusal_; }
  WriteStatus setMany(std::span<const PrefChange>) override { return refusal_; }
  std::vector<Entry> entries() override { return values_.entries(); }
  WriteStatus deleteAll() override { return refusal_; }

 private:
  WriteStatus refusal_;
  MemoryPrefs values_;
};

}  // namespace valkor::test
