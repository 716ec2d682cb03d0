#pragma once
// Profile stores that refuse writes: RefusingPrefs refuses every write and delete with a fixed
// status, as a database locked by another process or on a full disk does; KeyRefusingPrefs
// refuses only the writes that touch one key (a write of several keys that touches it stores
// none of them), which shows whether values that belong together were written as one.

#include <algorithm>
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

class KeyRefusingPrefs final : public Prefs {
 public:
  explicit KeyRefusingPrefs(std::string key) : key_(std::move(key)) {}
  MemoryPrefs& values() { return values_; }
  int writesRefused() const { return refused_; }

  int32_t getInt(std::string_view key, int32_t def = 0) override { return values_.getInt(key, def); }
  WriteStatus setInt(std::string_view key, int32_t v) override { return key == key_ ? refuse() : values_.setInt(key, v); }
  std::string getString(std::string_view key, std::string_view def = {}) override {
    return values_.getString(key, def);
  }
  WriteStatus setString(std::string_view key, std::string_view v) override {
    return key == key_ ? refuse() : values_.setString(key, v);
  }
  bool hasKey(std::string_view key) override { return values_.hasKey(key); }
  WriteStatus deleteKey(std::string_view key) override { return key == key_ ? refuse() : values_.deleteKey(key); }
  WriteStatus setMany(std::span<const PrefChange> changes) override {
    if (std::any_of(changes.begin(), changes.end(), [&](const PrefChange& c) { return c.key == key_; })) return refuse();
    return values_.setMany(changes);
  }
  std::vector<Entry> entries() override { return values_.entries(); }
  WriteStatus deleteAll() override { return refuse(); }

 private:
  WriteStatus refuse() {
    ++refused_;
    return {WriteStatus::Failed, "the test refuses \"" + key_ + "\""};
  }
  std::string key_;
  MemoryPrefs values_;
  int refused_ = 0;
};

}  // namespace valkor::test
