#include "platform/sqlite_prefs.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <iostream>
#include <system_error>

#include <fmt/format.h>

namespace valkor {

namespace {

enum Stmt { kGet, kPut, kHas, kDelete, kAll, kDeleteAll };

constexpr const char* kSql[] = {
    "SELECT value FROM prefs WHERE key = ?1",
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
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

bool isDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
  std::filesystem::path out = p;
  out += std::string(suffix);
  return out;
}

// Resets a statement and clears its bindings whichever way the caller leaves.
struct StmtUse {
  sqlite3_stmt* s;
  ~StmtUse() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

}  // namespace

std::unique_ptr<SqlitePrefs> SqlitePrefs::open(const std::filesystem::path& file, LogSink log) {
  std::unique_ptr<SqlitePrefs> p(new SqlitePrefs());
  p->file_ = file;
  p->log_ = std::move(log);

  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    p->report(LogLevel::Error, fmt::format("profile directory {} cannot be created: {}",
                                           file.parent_path().string(), ec.message()));
    return nullptr;
  }

  OpenResult r = p->tryOpen();
  if (r == OpenResult::Damaged) {
    std::filesystem::path aside = withSuffix(file, ".corrupt-" + timestamp());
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
        std::filesystem::rename(c, withSuffix(aside, companion), ec);
        if (ec) std::filesystem::remove(c, ec);
      }
    }
    p->movedAside_ = aside;
    p->report(LogLevel::Error,
              fmt::format("profile database {} is damaged or not a profile; moved aside to {} "
                          "and starting a fresh profile",
                          file.string(), aside.string()));
    r = p->tryOpen();
  }
  if (r != OpenResult::Ok) {
    p->closeDb();
    return nullptr;
  }
  return p;
}

SqlitePrefs::OpenResult SqlitePrefs::tryOpen() {
  closeDb();
  std::error_code ec;
  auto status = std::filesystem::status(file_, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    report(LogLevel::Error, fmt::format("profile database {} is not a file", file_.string()));
    return OpenResult::Damaged;
  }

  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  if (rc != SQLITE_OK) {
    report(LogLevel::Error, fmt::format("profile database {} cannot be opened: {}", file_.string(),
                                        db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    closeDb();
    return isDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

  auto fail = [&](int code, std::string_view what) {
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
    if (tables > ours) {
      report(LogLevel::Error,
             fmt::format("profile database {} holds tables of another program", file_.string()));
      closeDb();
      return OpenResult::Damaged;
    }
    if (ours) {
      for (int i = 0; i < kStatements; ++i) {
        rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
        if (rc != SQLITE_OK) {
          // Our fixed statements fail to prepare only against a table of another shape.
          OpenResult r = fail(rc, "preparing the statements");
          return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : r;
        }
      }
    }
  }

  // journal_mode answers with the mode in force.
  {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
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
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "setting full synchronisation");

  rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "creating the table");
  for (int i = 0; i < kStatements; ++i) {
    if (stmts_[i]) continue;
    rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    if (rc != SQLITE_OK) return fail(rc, "preparing the statements");
  }
  return OpenResult::Ok;
}

SqlitePrefs::~SqlitePrefs() { closeDb(); }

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

void SqlitePrefs::reportSql(std::string_view what) const {
  report(LogLevel::Error, fmt::format("profile database {}: {} failed: {}", file_.string(), what,
                                      db_ ? sqlite3_errmsg(db_) : "not open"));
}

sqlite3_stmt* SqlitePrefs::stmt(int which) { return db_ ? stmts_[which] : nullptr; }

bool SqlitePrefs::bindKey(sqlite3_stmt* s, std::string_view key) {
  if (key.size() > kMaxText) {
    report(LogLevel::Error, "profile key too long; ignored");
    return false;
  }
  return sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
}

int32_t SqlitePrefs::getInt(std::string_view key, int32_t def) {
  sqlite3_stmt* s = stmt(kGet);
  if (!s) return def;
  StmtUse use{s};
  if (!bindKey(s, key)) return def;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(s, 0) != SQLITE_INTEGER) return def;
    sqlite3_int64 v = sqlite3_column_int64(s, 0);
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
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return std::string(def);
    const unsigned char* t = sqlite3_column_text(s, 0);
    int n = sqlite3_column_bytes(s, 0);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
  }
  if (rc != SQLITE_DONE) reportSql(fmt::format("reading \"{}\"", key));
  return std::string(def);
}

void SqlitePrefs::write(std::string_view key, const int32_t* i, std::string_view text) {
  sqlite3_stmt* s = stmt(kPut);
  if (!s) return;
  StmtUse use{s};
  if (!bindKey(s, key)) return;
  int rc;
  if (i) {
    rc = sqlite3_bind_int64(s, 2, *i);
  } else if (text.size() > kMaxText) {
    report(LogLevel::Error, fmt::format("value of \"{}\" too long; not written", key));
    return;
  } else {
    rc = sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) reportSql(fmt::format("writing \"{}\"", key));
}

void SqlitePrefs::setInt(std::string_view key, int32_t value) { write(key, &value, {}); }
void SqlitePrefs::setString(std::string_view key, std::string_view value) {
  write(key, nullptr, value);
}

bool SqlitePrefs::hasKey(std::string_view key) {
  sqlite3_stmt* s = stmt(kHas);
  if (!s) return false;
  StmtUse use{s};
  if (!bindKey(s, key)) return false;
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) reportSql(fmt::format("looking up \"{}\"", key));
  return rc == SQLITE_ROW;
}

void SqlitePrefs::deleteKey(std::string_view key) {
  sqlite3_stmt* s = stmt(kDelete);
  if (!s) return;
  StmtUse use{s};
  if (!bindKey(s, key)) return;
  if (sqlite3_step(s) != SQLITE_DONE) reportSql(fmt::format("deleting \"{}\"", key));
}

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
  if (rc != SQLITE_DONE) reportSql("listing the keys");
  return out;
}

void SqlitePrefs::deleteAll() {
  sqlite3_stmt* s = stmt(kDeleteAll);
  if (!s) return;
  StmtUse use{s};
  if (sqlite3_step(s) != SQLITE_DONE) reportSql("deleting every key");
}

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
