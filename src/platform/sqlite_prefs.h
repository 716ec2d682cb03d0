#pragma once
// The profile store on disk: one SQLite database per profile, in WAL mode with full
// synchronisation, one table of key → value where the value's storage class is its type
// (INTEGER or TEXT). Every write is its own committed transaction before the call returns, so a
// crash or a kill of the process loses nothing that was written.
//
// Opening a file that is not a database, is damaged, or holds a table of another shape moves the
// file (and its -wal and -shm companions) aside as "<name>.corrupt-<yyyyMMdd-HHmmss>" with an
// error in the log, and starts a fresh database in its place. A file that cannot be opened for
// other reasons (permissions, a lock held past the busy timeout, a full disk) is left where it is
// and the open fails: the player's progress is never displaced by a passing condition.

#include <filesystem>
#include <memory>

#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace valkor {

class SqlitePrefs final : public Prefs {
 public:
  // Null when the database can be neither opened nor replaced; the reason is in the log.
  static std::unique_ptr<SqlitePrefs> open(const std::filesystem::path& file, LogSink log = {});
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  int32_t getInt(std::string_view key, int32_t def = 0) override;
  void setInt(std::string_view key, int32_t value) override;
  std::string getString(std::string_view key, std::string_view def = {}) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) override;
  void deleteKey(std::string_view key) override;
  std::vector<Entry> entries() override;
  void deleteAll() override;

  const std::filesystem::path& file() const { return file_; }
  // Where a damaged database was moved at open; empty when none was.
  const std::filesystem::path& movedAside() const { return movedAside_; }
  // Result of SQLite's integrity check: "ok" for a sound database.
  std::string integrityCheck();
  void setLog(LogSink log) { log_ = std::move(log); }

 private:
  SqlitePrefs() = default;
  enum class OpenResult { Ok, Damaged, Failed };
  OpenResult tryOpen();
  void closeDb();
  void report(LogLevel level, std::string_view text) const;
  void reportSql(std::string_view what) const;
  sqlite3_stmt* stmt(int which);
  bool bindKey(sqlite3_stmt* s, std::string_view key);
  void write(std::string_view key, const int32_t* i, std::string_view text);

  std::filesystem::path file_;
  std::filesystem::path movedAside_;
  LogSink log_;
  sqlite3* db_ = nullptr;
  static constexpr int kStatements = 6;
  sqlite3_stmt* stmts_[kStatements] = {};
};

}  // namespace valkor
