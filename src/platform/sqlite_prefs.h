#pragma once
// The profile store on disk: one SQLite database per profile, in WAL mode with full
// synchronisation, one table of key → value where the value's storage class is its type
// (INTEGER or TEXT). Every write is its own committed transaction before the call returns, so a
// crash or a kill of the process loses nothing that was written; setMany commits all its changes
// in one transaction, or rolls every one of them back.
//
// Opening a file that is not a database, is damaged, or holds a table of another shape moves the
// file (and its -wal and -shm companions) aside as "<name>.corrupt-<yyyyMMdd-HHmmss>" with an
// error in the log, and starts a fresh database in its place. A file that cannot be opened for
// other reasons (permissions, a lock held past the busy timeout, a full disk) is left where it is
// and the open fails: the player's progress is never displaced by a passing condition.
//
// A database that can be read but not written (a read-only file or directory) opens read-only:
// reads work, every write and delete fails with WriteStatus::ReadOnly, and nothing is created
// beside it. A write that meets a lock held by another process waits up to the busy timeout and
// then fails with WriteStatus::Locked. A failed write or delete is not logged here; its status
// carries the reason to the caller, who reports it.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace valkor {

class SqlitePrefs final : public Prefs {
 public:
  // How long an operation waits for a lock held by another process before it fails.
  static constexpr std::chrono::milliseconds kBusyTimeout{2000};

  // Null when the database can be neither opened nor replaced; the reason is in the log.
  static std::unique_ptr<SqlitePrefs> open(const std::filesystem::path& file, LogSink log = {},
                                           std::chrono::milliseconds busyTimeout = kBusyTimeout);
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  int32_t getInt(std::string_view key, int32_t def = 0) override;
  WriteStatus setInt(std::string_view key, int32_t value) override;
  std::string getString(std::string_view key, std::string_view def = {}) override;
  WriteStatus setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) override;
  WriteStatus deleteKey(std::string_view key) override;
  WriteStatus setMany(std::span<const PrefChange> changes) override;
  std::vector<Entry> entries() override;
  WriteStatus deleteAll() override;

  // True when the database could be opened only for reading; readOnlyReason() says why.
  bool readOnly() const { return readOnly_; }
  const std::string& readOnlyReason() const { return readOnlyReason_; }

  const std::filesystem::path& file() const { return file_; }
  // Where a damaged database was moved at open; empty when none was.
  const std::filesystem::path& movedAside() const { return movedAside_; }
  // Result of SQLite's integrity check: "ok" for a sound database.
  std::string integrityCheck();
  void setLog(LogSink log) { log_ = std::move(log); }

 private:
  SqlitePrefs() = default;
  enum class OpenResult { Ok, Damaged, NotWritable, Failed };
  enum class OpenMode { ReadWrite, ReadOnly };
  OpenResult tryOpen(OpenMode mode);
  void closeDb();
  void report(LogLevel level, std::string_view text) const;
  void reportSql(std::string_view what) const;
  std::string notWritableReason() const;
  WriteStatus failure(int rc) const;
  sqlite3_stmt* stmt(int which);
  bool bindKey(sqlite3_stmt* s, std::string_view key);
  WriteStatus prepareWrite(int which, sqlite3_stmt*& s, std::string_view key);
  WriteStatus write(std::string_view key, const int32_t* i, std::string_view text);
  WriteStatus exec(const char* sql);

  std::filesystem::path file_;
  std::filesystem::path movedAside_;
  LogSink log_;
  std::chrono::milliseconds busyTimeout_ = kBusyTimeout;
  bool readOnly_ = false;
  std::string readOnlyReason_;
  sqlite3* db_ = nullptr;
  static constexpr int kStatements = 6;
  sqlite3_stmt* stmts_[kStatements] = {};
};

}  // namespace valkor
