/*
 * Each case's make function puts a database into a state that refuses writes and returns the
 * function that restores it.
 */
#include "support/unwritable_profile.h"

#include <sqlite3.h>

namespace valkor::test {

namespace fs = std::filesystem;

namespace {

std::function<void()> readOnly(const fs::path& p) {
  // Saving the mode lets the undo restore just the write bits that were set before.
  fs::perms before = fs::status(p).permissions();
  fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  return [p, before] { fs::permissions(p, before); };
}

}  // namespace

const std::vector<UnwritableProfile>& unwritableProfiles() {
  static const std::vector<UnwritableProfile> cases = {
      {"read-only file", WriteStatus::ReadOnly, "read-only",
       [](const fs::path& file) { return readOnly(file); }},
      {"read-only directory", WriteStatus::ReadOnly, "read-only",
       [](const fs::path& file) { return readOnly(file.parent_path()); }},
      {"write lock held by another connection", WriteStatus::Locked, "locked by another process",
       [](const fs::path& file) -> std::function<void()> {
         sqlite3* db = nullptr;
         sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
         // BEGIN IMMEDIATE takes the write lock at once and the open transaction keeps it; the row
         // is never committed, so ROLLBACK discards it.
         sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES('other', 1)", nullptr, nullptr,
                      nullptr);
         // The returned function owns the connection, so run it exactly once: a second call would
         // use a closed handle.
         return [db] {
           sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
           sqlite3_close(db);
         };
       }},
  };
  return cases;
}

}  // namespace valkor::test
