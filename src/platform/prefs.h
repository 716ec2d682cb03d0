#pragma once
// The preference store: 32-bit integers and strings by case-sensitive key. A read of a missing
// key, or of a value of the other type (or of any value the store cannot read as that type),
// yields the reader's default. A write or delete is durable when it returns success; one that
// fails says why and changes nothing, so the store reads back what it held before. No operation
// throws.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace valkor {

// Where a store reports its errors (a world's log, stderr, a test's capture).
using LogSink = std::function<void(LogLevel, std::string_view)>;

// The outcome of a write or a delete. Callers check it: a failed write must never be shown as
// done (a coin balance that was not stored, a reset that removed nothing).
struct [[nodiscard]] WriteStatus {
  enum Code {
    Ok,
    ReadOnly,  // the profile file or its directory cannot be written
    Locked,    // another process held the database past the busy timeout
    Full,      // the disk (or the file size limit) is full
    Failed,    // any other failure; reason says which
  };
  Code code = Ok;
  std::string reason;  // empty when ok; a sentence fit for the player or a log line

  static WriteStatus success() { return {}; }
  bool ok() const { return code == Ok; }
  explicit operator bool() const { return ok(); }
};

// One change of a write of several keys: an integer or a string set, or the key deleted.
struct PrefChange {
  enum class Kind { Int, String, Delete };
  std::string key;
  Kind kind = Kind::Int;
  int32_t intValue = 0;
  std::string stringValue;

  static PrefChange integer(std::string_view k, int32_t v) { return {std::string(k), Kind::Int, v, {}}; }
  static PrefChange text(std::string_view k, std::string_view v) {
    return {std::string(k), Kind::String, 0, std::string(v)};
  }
  static PrefChange erase(std::string_view k) { return {std::string(k), Kind::Delete, 0, {}}; }
};

class Prefs {
 public:
  virtual ~Prefs() = default;
  virtual int32_t getInt(std::string_view key, int32_t def = 0) = 0;
  virtual WriteStatus setInt(std::string_view key, int32_t value) = 0;
  virtual std::string getString(std::string_view key, std::string_view def = {}) = 0;
  virtual WriteStatus setString(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) = 0;
  virtual WriteStatus deleteKey(std::string_view key) = 0;
  // Every change, in order, as one transaction: all are stored or, on failure, none is and the
  // store reads back what it held before. A later change of the same key wins. Values that belong
  // together (a price paid and the thing bought, a reward and the flag that it was given) are
  // written this way, so a failure in between never leaves one without the other.
  virtual WriteStatus setMany(std::span<const PrefChange> changes) = 0;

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
  virtual WriteStatus deleteAll() = 0;
};

// A store that lives in memory only (tests, and runs without a profile).
class MemoryPrefs final : public Prefs {
 public:
  MemoryPrefs() = default;
  // A copy of the readable values of `entries` (a profile that can be read but not written).
  explicit MemoryPrefs(const std::vector<Entry>& entries);

  int32_t getInt(std::string_view key, int32_t def = 0) override;
  WriteStatus setInt(std::string_view key, int32_t value) override;
  std::string getString(std::string_view key, std::string_view def = {}) override;
  WriteStatus setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) override;
  WriteStatus deleteKey(std::string_view key) override;
  WriteStatus setMany(std::span<const PrefChange> changes) override;
  std::vector<Entry> entries() override;
  WriteStatus deleteAll() override {
    values_.clear();
    return WriteStatus::success();
  }

 private:
  std::map<std::string, Entry, std::less<>> values_;
};

}  // namespace valkor
