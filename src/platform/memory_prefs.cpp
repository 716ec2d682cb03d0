/*
 * Keeps preferences in an ordered map from key to typed entry, so nothing outlives the object. A
 * set replaces the whole entry: a key holds either an integer or a string, and a read as the other
 * type gives the caller's default. setMany runs the single-key operations in order, and since
 * these report success in every case, it needs no rollback.
 */
#include "platform/prefs.h"

namespace valkor {

MemoryPrefs::MemoryPrefs(const std::vector<Entry>& entries) {
  // Unreadable entries are dropped because their stringValue is only a description; kept,
  // getString would return it as if it were the stored text.
  for (const Entry& e : entries)
    if (e.readable) values_[e.key] = e;
}

int32_t MemoryPrefs::getInt(std::string_view key, int32_t def) {
  auto it = values_.find(key);
  return it != values_.end() && it->second.isInt ? it->second.intValue : def;
}

WriteStatus MemoryPrefs::setInt(std::string_view key, int32_t value) {
  Entry e;
  e.key = std::string(key);
  e.isInt = true;
  e.intValue = value;
  values_[e.key] = e;
  return WriteStatus::success();
}

std::string MemoryPrefs::getString(std::string_view key, std::string_view def) {
  auto it = values_.find(key);
  return it != values_.end() && !it->second.isInt ? it->second.stringValue : std::string(def);
}

WriteStatus MemoryPrefs::setString(std::string_view key, std::string_view value) {
  Entry e;
  e.key = std::string(key);
  e.stringValue = std::string(value);
  values_[e.key] = e;
  return WriteStatus::success();
}

bool MemoryPrefs::hasKey(std::string_view key) { return values_.find(key) != values_.end(); }

WriteStatus MemoryPrefs::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting an absent key is a success too.
  if (it != values_.end()) values_.erase(it);
  return WriteStatus::success();
}

WriteStatus MemoryPrefs::setMany(std::span<const PrefChange> changes) {
  for (const PrefChange& c : changes) {
    WriteStatus st;
    switch (c.kind) {
      case PrefChange::Kind::Int: st = setInt(c.key, c.intValue); break;
      case PrefChange::Kind::String: st = setString(c.key, c.stringValue); break;
      case PrefChange::Kind::Delete: st = deleteKey(c.key); break;
    }
    (void)st;  // a store in memory cannot fail
  }
  return WriteStatus::success();
}

std::vector<Prefs::Entry> MemoryPrefs::entries() {
  std::vector<Entry> out;
  for (auto& [k, v] : values_) out.push_back(v);
  return out;
}

}  // namespace valkor
