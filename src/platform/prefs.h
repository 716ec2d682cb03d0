#pragma once
// The preference store: 32-bit integers and strings by case-sensitive key. A read of a missing
// key, or of a value of the other type (or of any value the store cannot read as that type),
// yields the reader's default. Writes are durable when the call returns. No operation throws.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace valkor {

// Where a store reports its errors (a world's log, stderr, a test's capture).
using LogSink = std::function<void(LogLevel, std::string_view)>;

class Prefs {
 public:
  virtual ~Prefs() = default;
  virtual int32_t getInt(std::string_view key, int32_t def = 0) = 0;
  virtual void setInt(std::string_view key, int32_t value) = 0;
  virtual std::string getString(std::string_view key, std::string_view def = {}) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) = 0;
  virtual void deleteKey(std::string_view key) = 0;

  // For tools (`valkor profile list`): every key with its value as text and its type, by key.
  struct Entry {
    std::string key;
    bool isInt = false;
    int32_t intValue = 0;
    std::string stringValue;
    // False for a stored value the game cannot read (a float, bytes, an integer beyond 32 bits):
    // every read of it gives the default. stringValue then describes it.
    bool readable = true;
  };
  virtual std::vector<Entry> entries() = 0;
  virtual void deleteAll() = 0;
};

// A store that lives in memory only (tests, and runs without a profile).
class MemoryPrefs final : public Prefs {
 public:
  int32_t getInt(std::string_view key, int32_t def = 0) override;
  void setInt(std::string_view key, int32_t value) override;
  std::string getString(std::string_view key, std::string_view def = {}) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) override;
  void deleteKey(std::string_view key) override;
  std::vector<Entry> entries() override;
  void deleteAll() override { values_.clear(); }

 private:
  std::map<std::string, Entry, std::less<>> values_;
};

}  // namespace valkor
