/*
 * Keeps profile values in one SQLite table behind six prepared statements that live as long as the
 * connection. `open` runs `tryOpen` up to three times (writable, then read-only, then on a fresh
 * file after moving a damaged one aside), and a database is handed out only after `tryOpen`
 * returns Ok. Reads fetch their statement through `stmt`, step it and fall back to the caller's
 * default. Writes go through `prepareWrite` and turn an SQLite error into a status with `failure`.
 * `StmtUse` must release a statement after each use, since the next call reuses the same one.
 */
#include "platform/sqlite_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <iostream>
#include <system_error>

#include <fmt/format.h>

namespace valkor {

namespace {

// These values index both `kSql` and `stmts_`, so the order here, the order of the SQL texts and
// `kStatements` must change together.
enum Stmt { kGet, kPut, kHas, kDelete, kAll, kDeleteAll };

// The put is an upsert: writing an existing key replaces its value and with it the stored type, so
// a key can turn from integer to string.
constexpr const char* kSql[] = {
    "SELECT value FROM prefs WHERE key = ?1",
    ("INSERT INTO prefs(key, value) VALUES(?1, ?2) "
     "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
    "SELECT 1 FROM prefs WHERE key = ?1",
    "DELETE FROM prefs WHERE key = ?1",
    "SELECT key, value FROM prefs ORDER BY key",
    "DELETE FROM prefs",
};

// The value column has no declared type, so SQLite keeps each value in the storage class it was
// bound with: INTEGER for integers, TEXT for strings.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Texts beyond this are refused rather than handed to SQLite's int lengths.
constexpr size_t kMaxText = size_t(1) << 30;

// Extended result codes keep the primary code in the low byte, so the mask is needed before
// comparing: 267 (SQLITE_CORRUPT_VTAB) & 0xff gives 11, SQLITE_CORRUPT.
bool isDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isReadOnly(int rc) { return (rc & 0xff) == SQLITE_READONLY; }

// Whether this process may write `p`, judged with the rights it acts with (not its real user's).
bool writable(const std::filesystem::path& p) {
  return faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
}

// An SQLite URI naming `file` opened as immutable: read without locks and without the -wal and
// -shm companions, which a read-only directory cannot hold.
std::string immutableUri(const std::filesystem::path& file) {
  // The URI needs an absolute path. In it "?" would start the query, "#" the fragment and "%" an
  // escape, so these and control characters are percent-encoded: "/p/a?b" becomes
  // "file:/p/a%3Fb?immutable=1". Reading bytes as unsigned keeps UTF-8 bytes from comparing below
  // 0x20, so they pass through as they are.
  std::string path = std::filesystem::absolute(file).string();
  std::string out = "file:";
  for (unsigned char c : path) {
    if (c == '?' || c == '#' || c == '%' || c < 0x20 || c == 0x7f)
      out += fmt::format("%{:02X}", c);
    else
      out += static_cast<char>(c);
  }
  return out + "?immutable=1";
}

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// `+=` on a path appends without a separator, so "p.db" with "-wal" gives "p.db-wal", where `/=`
// would name a file inside "p.db".
std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
  std::filesystem::path out = p;
  out += std::string(suffix);
  return out;
}

// Resets a statement and clears its bindings whichever way the caller leaves.
struct StmtUse {
  // May be null: `prepareWrite` can fail before it has picked a statement.
  sqlite3_stmt* s;
  ~StmtUse() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

}  // namespace

std::unique_ptr<SqlitePrefs> SqlitePrefs::open(const std::filesystem::path& file, LogSink log,
                                              std::chrono::milliseconds busyTimeout) {
  std::unique_ptr<SqlitePrefs> p(new SqlitePrefs());
  p->file_ = file;
  p->log_ = std::move(log);
  // SQLite takes a timeout of zero or less as "do not wait at all", so such a value is replaced by
  // the default of 2000 ms.
  p->busyTimeout_ = busyTimeout.count() > 0 ? busyTimeout : kBusyTimeout;

  std::error_code ec;
  // A bare file name has no parent and lives in the current directory, so there is nothing to
  // create.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    p->report(LogLevel::Error, fmt::format("profile directory {} cannot be created: {}",
                                           file.parent_path().string(), ec.message()));
    return nullptr;
  }

  OpenResult r = p->tryOpen(OpenMode::ReadWrite);
  if (r == OpenResult::NotWritable) {
    // The reason is recorded before the second attempt, because later writes on a read-only
    // profile return this text without asking SQLite again.
    p->readOnlyReason_ = p->notWritableReason();
    r = p->tryOpen(OpenMode::ReadOnly);
    if (r == OpenResult::NotWritable) r = OpenResult::Failed;
  }
  // Either attempt can end here, since a read-only open runs the same integrity and schema checks.
  if (r == OpenResult::Damaged) {
    std::filesystem::path aside = withSuffix(file, ".corrupt-" + timestamp());
    // A rename would replace an earlier file of the same name, so a second damaged file within one
    // second gets "-2", the next "-3".
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n)
      aside = withSuffix(file, fmt::format(".corrupt-{}-{}", timestamp(), n));
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      p->report(LogLevel::Error, fmt::format("profile database {} is damaged and cannot be moved "
                                             "aside ({}); the profile is not opened",
                                             file.string(), ec.message()));
      return nullptr;
    }
    // A stale log or index of the damaged file must not be applied to the fresh one.
    for (const char* companion : {"-wal", "-shm"}) {
      std::filesystem::path c = withSuffix(file, companion);
      if (std::filesystem::exists(c, ec)) {
        // The companions take the new base name plus their own suffix, the naming by which SQLite
        // finds them, so the set stays together. One that cannot be moved is deleted.
        std::filesystem::rename(c, withSuffix(aside, companion), ec);
        if (ec) std::filesystem::remove(c, ec);
      }
    }
    p->movedAside_ = aside;
    p->report(LogLevel::Error,
              fmt::format("profile database {} is damaged or not a profile; moved aside to {} "
                          "and starting a fresh profile",
                          file.string(), aside.string()));
    // The damage may have been found on the read-only attempt; the fresh file is opened for
    // writing, so the old reason no longer applies.
    p->readOnlyReason_.clear();
    // This result is final: a fresh file that also fails is not moved aside again, and `open`
    // returns null.
    r = p->tryOpen(OpenMode::ReadWrite);
  }
  if (r != OpenResult::Ok) {
    p->closeDb();
    return nullptr;
  }
  return p;
}

// Makes one attempt to open `file_`, and leaves the connection open only when it returns Ok.
// Damaged and Failed are logged here; NotWritable stays silent because `open` reacts to it by
// trying again read-only. The steps run from least to most intrusive: file type and rights, open,
// integrity, schema, and only then the journal mode and table creation.
SqlitePrefs::OpenResult SqlitePrefs::tryOpen(OpenMode mode) {
  // An earlier attempt must not leave its handle or statements behind, as `db_` and `stmts_` are
  // filled anew below.
  closeDb();
  readOnly_ = mode == OpenMode::ReadOnly;
  std::error_code ec;
  auto status = std::filesystem::status(file_, ec);
  bool exists = !ec && std::filesystem::exists(status);
  if (exists && !std::filesystem::is_regular_file(status)) {
    report(LogLevel::Error, fmt::format("profile database {} is not a file", file_.string()));
    return OpenResult::Damaged;
  }
  // Only an existing file can be judged this way; a missing one is left for SQLite to create.
  if (mode == OpenMode::ReadWrite && exists && !writable(file_)) return OpenResult::NotWritable;

  int rc;
  if (mode == OpenMode::ReadWrite) {
    rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  } else {
    // Without a log of changes beside it the file holds every committed value, and reading it as
    // immutable creates nothing. A leftover log is read through SQLite's own locking instead.
    std::error_code walEc;
    // A missing log sets `walEc` and counts as no log. The distinction matters because an
    // immutable open ignores the log, so commits not yet copied into the main file would seem
    // lost.
    auto walSize = std::filesystem::file_size(withSuffix(file_, "-wal"), walEc);
    bool hasLog = !walEc && walSize > 0;
    if (hasLog)
      rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    else
      rc = sqlite3_open_v2(immutableUri(file_).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
  }
  // SQLite usually returns a handle even when opening fails. It carries the error text and still
  // has to be closed; without one, the text comes from the code alone.
  if (rc != SQLITE_OK) {
    if (mode == OpenMode::ReadWrite && isReadOnly(rc)) {
      closeDb();
      return OpenResult::NotWritable;
    }
    report(LogLevel::Error, fmt::format("profile database {} cannot be opened: {}", file_.string(),
                                        db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    closeDb();
    return isDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }
  // From here on result codes carry their extended part, which is why `isDamage`, `isReadOnly` and
  // `failure` mask them.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // SQLite falls back to reading a file it may not write; that is the read-only open's business.
  if (mode == OpenMode::ReadWrite && sqlite3_db_readonly(db_, "main") == 1) {
    closeDb();
    return OpenResult::NotWritable;
  }

  // Shared exit for a failed step. The message must be read before `closeDb`, which drops the
  // handle that holds it.
  auto fail = [&](int code, std::string_view what) {
    if (mode == OpenMode::ReadWrite && isReadOnly(code)) {
      closeDb();
      return OpenResult::NotWritable;
    }
    report(LogLevel::Error, fmt::format("profile database {}: {} failed: {}", file_.string(), what,
                                        sqlite3_errmsg(db_)));
    closeDb();
    return isDamage(code) ? OpenResult::Damaged : OpenResult::Failed;
  };

  // The read-only checks come first, so that a file that is not ours is moved aside unchanged.
  {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &s, nullptr);
    std::string first;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW && sqlite3_column_text(s, 0))
        first = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    // The text was copied into `first` because finalizing the statement frees it.
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return fail(rc, "the integrity check");
    if (first != "ok") {
      report(LogLevel::Error,
             fmt::format("profile database {} fails its integrity check: {}", file_.string(), first));
      closeDb();
      return OpenResult::Damaged;
    }
  }

  // A database that holds anything but our table is not a profile; it is left unchanged.
  {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_,
                            "SELECT count(*), count(*) FILTER (WHERE name = 'prefs') FROM sqlite_schema "
                            "WHERE type = 'table'",
                            -1, &s, nullptr);
    int tables = 0, ours = 0;
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
      tables = sqlite3_column_int(s, 0);
      ours = sqlite3_column_int(s, 1);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return fail(rc, "reading the schema");
    // A new database counts 0 and 0 and passes, a profile counts 1 and 1, and a file with two
    // foreign tables counts 2 and 0 and is refused. A foreign table beside `prefs` (2 and 1) is
    // refused as well.
    if (tables > ours) {
      report(LogLevel::Error,
             fmt::format("profile database {} holds tables of another program", file_.string()));
      closeDb();
      return OpenResult::Damaged;
    }
    // Without the table nothing can be prepared yet. A read-only open then ends with null
    // statements, and reads answer their defaults.
    if (ours) {
      for (int i = 0; i < kStatements; ++i) {
        rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
        if (rc != SQLITE_OK) {
          // Our fixed statements fail to prepare only against a table of another shape.
          OpenResult r = fail(rc, "preparing the statements");
          // `fail` has already logged and closed. It rates a plain SQLITE_ERROR as Failed, so the
          // verdict is raised to Damaged here; other codes keep its result.
          return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : r;
        }
      }
    }
  }

  // A read-only profile is read as it is: no journal change, no table created.
  if (mode == OpenMode::ReadOnly) return OpenResult::Ok;

  // journal_mode answers with the mode in force.
  {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    // This string hides the `mode` parameter within the block, while `fail` still sees the
    // parameter. A mode other than WAL is only warned about, and the open goes on.
    std::string mode = rc == SQLITE_ROW && sqlite3_column_text(s, 0)
                           ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                           : "";
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return fail(rc, "setting the journal mode");
    if (mode != "wal")
      report(LogLevel::Warning, fmt::format("profile database {} runs in journal mode \"{}\" "
                                            "instead of WAL",
                                            file_.string(), mode));
  }
  // This setting belongs to the connection and is not stored in the file, so it has to be made at
  // each writable open. With less than FULL, a power cut in WAL mode could undo the latest
  // commits.
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "setting full synchronisation");

  rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "creating the table");
  for (int i = 0; i < kStatements; ++i) {
    // An existing profile had its statements prepared during the shape check. Only a new database
    // reaches the prepare below, now that its table exists.
    if (stmts_[i]) continue;
    rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    if (rc != SQLITE_OK) return fail(rc, "preparing the statements");
  }
  return OpenResult::Ok;
}

SqlitePrefs::~SqlitePrefs() { closeDb(); }

// Can be called repeatedly and on a half-opened object. Statements are finalized before the
// connection closes, since a leftover one would keep it alive, and nulling the pointers makes
// `stmt` return null from then on.
void SqlitePrefs::closeDb() {
  for (auto& s : stmts_) {
    if (s) sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqlitePrefs::report(LogLevel level, std::string_view text) const {
  if (log_) {
    log_(level, text);
    return;
  }
  std::cerr << toString(level) << ": " << text << '\n';
}

// Call it right after the failing SQLite call: the next call on the connection may replace the
// message.
void SqlitePrefs::reportSql(std::string_view what) const {
  report(LogLevel::Error, fmt::format("profile database {}: {} failed: {}", file_.string(), what,
                                      db_ ? sqlite3_errmsg(db_) : "not open"));
}

// Null when the database is closed, and also when a read-only one has no table, so callers must
// check it.
sqlite3_stmt* SqlitePrefs::stmt(int which) { return db_ ? stmts_[which] : nullptr; }

bool SqlitePrefs::bindKey(sqlite3_stmt* s, std::string_view key) {
  if (key.size() > kMaxText) {
    report(LogLevel::Error, "profile key too long; ignored");
    return false;
  }
  // SQLITE_TRANSIENT makes SQLite copy the key, so the view need not outlive the call, and the
  // explicit length means it need not end in a zero byte.
  return sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
}

// Returns `def` for a missing key, a value of another type and an integer outside 32 bits, none of
// which is logged; only a real SQLite error is.
int32_t SqlitePrefs::getInt(std::string_view key, int32_t def) {
  sqlite3_stmt* s = stmt(kGet);
  if (!s) return def;
  StmtUse use{s};
  if (!bindKey(s, key)) return def;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(s, 0) != SQLITE_INTEGER) return def;
    sqlite3_int64 v = sqlite3_column_int64(s, 0);
    // 2147483647 is returned as stored, while 2147483648 gives `def` instead of wrapping to a
    // negative number.
    return v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : def;
  }
  if (rc != SQLITE_DONE) reportSql(fmt::format("reading \"{}\"", key));
  return def;
}

std::string SqlitePrefs::getString(std::string_view key, std::string_view def) {
  sqlite3_stmt* s = stmt(kGet);
  if (!s) return std::string(def);
  StmtUse use{s};
  if (!bindKey(s, key)) return std::string(def);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    // Without this check SQLite would convert on request, and a stored integer 40 would come back
    // as "40".
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return std::string(def);
    const unsigned char* t = sqlite3_column_text(s, 0);
    int n = sqlite3_column_bytes(s, 0);
    // The copy is made before `use` resets the statement, which invalidates `t`. Using the byte
    // count keeps zero bytes inside the text.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
  }
  if (rc != SQLITE_DONE) reportSql(fmt::format("reading \"{}\"", key));
  return std::string(def);
}

std::string SqlitePrefs::notWritableReason() const {
  if (std::filesystem::exists(file_) && !writable(file_))
    return fmt::format("the profile file {} is read-only", file_.string());
  std::filesystem::path dir = file_.has_parent_path() ? file_.parent_path() : ".";
  // A writable file is not enough: SQLite also creates its journal files in the directory.
  if (!writable(dir))
    return fmt::format("the profile directory {} is read-only", dir.string());
  return fmt::format("the profile database {} cannot be written", file_.string());
}

// Turns an SQLite error into the status a caller can act on. It reads the connection's last error,
// so it must run before any other call on that connection.
WriteStatus SqlitePrefs::failure(int rc) const {
  int primary = rc & 0xff;
  // A full disk or exceeded quota can surface as a general I/O error; only the system's errno
  // tells it from other I/O failures.
  int sysErr = db_ ? sqlite3_system_errno(db_) : 0;
  const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (primary == SQLITE_READONLY)
    return {WriteStatus::ReadOnly, fmt::format("{} ({})", notWritableReason(), detail)};
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return {WriteStatus::Locked,
            fmt::format("the profile database {} is locked by another process (waited {} ms)",
                        file_.string(), busyTimeout_.count())};
  if (primary == SQLITE_FULL ||
      (primary == SQLITE_IOERR && (sysErr == ENOSPC || sysErr == EDQUOT)))
    return {WriteStatus::Full,
            fmt::format("the disk holding the profile database {} is full", file_.string())};
  return {WriteStatus::Failed, fmt::format("the profile database {} failed: {}", file_.string(), detail)};
}

// Picks the statement and binds the key as ?1. On failure `s` is either still null or a statement
// that may hold bindings, and the caller's `StmtUse` copes with both, so it must be declared
// before the status is tested.
WriteStatus SqlitePrefs::prepareWrite(int which, sqlite3_stmt*& s, std::string_view key) {
  // Tested first because a read-only database without a table has null statements, and would
  // otherwise be reported as not open.
  if (readOnly_) return {WriteStatus::ReadOnly, readOnlyReason_};
  s = stmt(which);
  if (!s) return {WriteStatus::Failed, fmt::format("the profile database {} is not open", file_.string())};
  if (key.size() > kMaxText) return {WriteStatus::Failed, "the profile key is too long"};
  if (sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    return failure(sqlite3_errcode(db_));
  return WriteStatus::success();
}

// A non-null `i` selects the integer and `text` is ignored; otherwise `text` is stored. Outside a
// transaction the step commits on its own, while between the BEGIN and COMMIT of `setMany` it
// joins that transaction.
WriteStatus SqlitePrefs::write(std::string_view key, const int32_t* i, std::string_view text) {
  sqlite3_stmt* s = nullptr;
  WriteStatus st = prepareWrite(kPut, s, key);
  StmtUse use{s};
  if (!st) return st;
  int rc;
  if (i) {
    rc = sqlite3_bind_int64(s, 2, *i);
  } else if (text.size() > kMaxText) {
    return {WriteStatus::Failed, fmt::format("the value of \"{}\" is too long", key)};
  } else {
    rc = sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? WriteStatus::success() : failure(rc);
}

WriteStatus SqlitePrefs::setInt(std::string_view key, int32_t value) { return write(key, &value, {}); }
WriteStatus SqlitePrefs::setString(std::string_view key, std::string_view value) {
  return write(key, nullptr, value);
}

// True for whatever value is stored, even one of a type for which `getInt` and `getString` return
// their defaults.
bool SqlitePrefs::hasKey(std::string_view key) {
  sqlite3_stmt* s = stmt(kHas);
  if (!s) return false;
  StmtUse use{s};
  if (!bindKey(s, key)) return false;
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) reportSql(fmt::format("looking up \"{}\"", key));
  return rc == SQLITE_ROW;
}

// Deleting a key that is not stored succeeds: the statement then removes no row and still finishes
// with SQLITE_DONE.
WriteStatus SqlitePrefs::deleteKey(std::string_view key) {
  sqlite3_stmt* s = nullptr;
  WriteStatus st = prepareWrite(kDelete, s, key);
  StmtUse use{s};
  if (!st) return st;
  int rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? WriteStatus::success() : failure(rc);
}

// Needs an open connection; `setMany` checks `db_` before calling it.
WriteStatus SqlitePrefs::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? WriteStatus::success() : failure(rc);
}

WriteStatus SqlitePrefs::setMany(std::span<const PrefChange> changes) {
  if (readOnly_) return {WriteStatus::ReadOnly, readOnlyReason_};
  if (!db_) return {WriteStatus::Failed, fmt::format("the profile database {} is not open", file_.string())};
  if (changes.empty()) return WriteStatus::success();
  // IMMEDIATE takes the write lock at once, so a lock held by another process fails here, before
  // anything is written.
  if (WriteStatus st = exec("BEGIN IMMEDIATE"); !st) return st;
  WriteStatus st;
  // Changes apply in order, so for a repeated key the last one counts: setting a key and then
  // deleting it leaves it unset.
  for (const PrefChange& c : changes) {
    switch (c.kind) {
      case PrefChange::Kind::Int: st = write(c.key, &c.intValue, {}); break;
      case PrefChange::Kind::String: st = write(c.key, nullptr, c.stringValue); break;
      case PrefChange::Kind::Delete: st = deleteKey(c.key); break;
    }
    if (!st) break;
  }
  if (st) st = exec("COMMIT");
  // A failed statement or commit leaves the transaction open; rolling it back restores every key.
  if (!st && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return st;
}

// Lists the rows in key order. A value the getters cannot return is still listed, marked
// unreadable with a description in its place: 3000000000 becomes "<integer 3000000000 beyond 32
// bits>".
std::vector<Prefs::Entry> SqlitePrefs::entries() {
  std::vector<Entry> out;
  sqlite3_stmt* s = stmt(kAll);
  if (!s) return out;
  StmtUse use{s};
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    Entry e;
    if (const unsigned char* k = sqlite3_column_text(s, 0))
      e.key.assign(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    switch (sqlite3_column_type(s, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(s, 1);
        if (v >= INT32_MIN && v <= INT32_MAX) {
          e.isInt = true;
          e.intValue = static_cast<int32_t>(v);
        } else {
          e.readable = false;
          e.stringValue = fmt::format("<integer {} beyond 32 bits>", v);
        }
        break;
      }
      case SQLITE_TEXT: {
        const unsigned char* t = sqlite3_column_text(s, 1);
        if (t)
          e.stringValue.assign(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(s, 1)));
        break;
      }
      case SQLITE_FLOAT:
        e.readable = false;
        e.stringValue = fmt::format("<float {}>", sqlite3_column_double(s, 1));
        break;
      case SQLITE_BLOB:
        e.readable = false;
        e.stringValue = fmt::format("<{} bytes>", sqlite3_column_bytes(s, 1));
        break;
      default:
        e.readable = false;
        e.stringValue = "<null>";
        break;
    }
    out.push_back(std::move(e));
  }
  // The rows read before an error are still returned, so a short list can only be told from a
  // complete one by the log.
  if (rc != SQLITE_DONE) reportSql("listing the keys");
  return out;
}

// Does not use `prepareWrite`, because this statement has no key parameter to bind. As a single
// statement it removes every row or, on failure, none.
WriteStatus SqlitePrefs::deleteAll() {
  if (readOnly_) return {WriteStatus::ReadOnly, readOnlyReason_};
  sqlite3_stmt* s = stmt(kDeleteAll);
  if (!s) return {WriteStatus::Failed, fmt::format("the profile database {} is not open", file_.string())};
  StmtUse use{s};
  int rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? WriteStatus::success() : failure(rc);
}

// Joins the rows of the check with newlines. If stepping fails midway, the SQLite message is
// appended to what was found, so the result is then not "ok".
std::string SqlitePrefs::integrityCheck() {
  if (!db_) return "not open";
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db_);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (!out.empty()) out += '\n';
    if (const unsigned char* t = sqlite3_column_text(s, 0)) out += reinterpret_cast<const char*>(t);
  }
  if (rc != SQLITE_DONE) out += std::string(out.empty() ? "" : "\n") + sqlite3_errmsg(db_);
  sqlite3_finalize(s);
  return out;
}

}  // namespace valkor
