// The profile store: the behaviour every store shares (memory and SQLite), then what only the
// database adds: persistence, values written by others, kills, damaged files.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/pref_keys.h"
#include "platform/profile.h"
#include "platform/sqlite_prefs.h"
#include "support/file_rights.h"
#include "support/temp_dir.h"
#include "support/unwritable_profile.h"

namespace valkor {
namespace {

using test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collects log lines as "level: text" so that a test can search them. The sink captures this
// object's address, so the object must stay in place and outlive every store that was given the
// sink.
struct Captured {
  std::vector<std::string> lines;
  LogSink sink() {
    return [this](LogLevel level, std::string_view text) {
      lines.push_back(std::string(toString(level)) + ": " + std::string(text));
    };
  }
  bool has(std::string_view fragment) const {
    for (auto& l : lines)
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// ---- every store ----

enum class Kind { Memory, Sqlite };

class AnyStore : public ::testing::TestWithParam<Kind> {
 protected:
  // Only the database store is given the log sink, so checks on the log say something about SQLite
  // alone and hold trivially for the memory store.
  void SetUp() override {
    if (GetParam() == Kind::Memory)
      store = std::make_unique<MemoryPrefs>();
    else
      store = SqlitePrefs::open(dir / "profile.db", log.sink());
    ASSERT_TRUE(store);
  }
  // Members are destroyed in reverse order: the store closes first, while the log it may still
  // write to and the directory holding its file both exist.
  TempDir dir;
  Captured log;
  std::unique_ptr<Prefs> store;
};

INSTANTIATE_TEST_SUITE_P(Stores, AnyStore, ::testing::Values(Kind::Memory, Kind::Sqlite),
                         [](const auto& info) {
                           return info.param == Kind::Memory ? "Memory" : "Sqlite";
                         });

// Reading must not store anything: after all these reads of absent keys, the profile still lists
// no entries.
TEST_P(AnyStore, FreshProfileReadsTheDefaultsOfAFreshInstall) {
  Prefs& p = *store;
  EXPECT_EQ(pref::read(p, pref::coin), 0);
  EXPECT_EQ(pref::read(p, pref::StartScene), 0);
  EXPECT_EQ(pref::read(p, pref::StartNumber), 39);
  EXPECT_EQ(pref::read(p, pref::SceneNumber), 19);
  // The same absent key gives two answers, because the default belongs to the reader: getString
  // returns the fallback it is passed, while pref::read uses the one declared with the key, here
  // an empty string.
  EXPECT_EQ(p.getString(pref::user_name.name, pref::kHomeScreenUserName), "Becky");
  EXPECT_EQ(pref::read(p, pref::user_name), "");
  for (const char* flag : {"FirstPlay", "FirstPlane", "firstfinish", "unlockalone"})
    EXPECT_EQ(p.getInt(flag), 0) << flag;
  for (int n = 0; n < 12; ++n) EXPECT_EQ(pref::read(p, pref::GetCharacterN, n), 0);
  EXPECT_TRUE(p.entries().empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_P(AnyStore, KeyFamiliesAndCaseKeepEveryKeyApart) {
  Prefs& p = *store;
  EXPECT_TRUE(pref::write(p, pref::GetCharacterN, 0, 1));
  EXPECT_TRUE(pref::write(p, pref::signdays, 4));
  EXPECT_TRUE(pref::write(p, pref::signdaysN, 4, 1));
  EXPECT_TRUE(pref::write(p, pref::signdayN, 3, 1));
  // Differs from the coin key only in case. A store that ignored case would return 77 for both
  // names, so below coin must still read 0 while Coin reads 77.
  EXPECT_TRUE(p.setInt("Coin", 77));

  // The key of a family member is the family name with the index appended in decimal. Index 0 is
  // set above, and neither its neighbour 1 nor the longer GetCharacter10 may appear to exist
  // because of it.
  EXPECT_EQ(pref::GetCharacterN.key(12), "GetCharacter12");
  EXPECT_EQ(pref::read(p, pref::GetCharacterN, 0), 1);
  EXPECT_EQ(pref::read(p, pref::GetCharacterN, 1), 0);
  EXPECT_FALSE(p.hasKey("GetCharacter10"));
  EXPECT_EQ(pref::read(p, pref::signdays), 4);
  EXPECT_EQ(pref::read(p, pref::signdaysN, 4), 1);
  EXPECT_EQ(pref::read(p, pref::signdaysN, 3), 0);
  EXPECT_EQ(pref::read(p, pref::signdayN, 3), 1);
  EXPECT_EQ(pref::read(p, pref::signdayN, 4), 0);
  EXPECT_EQ(pref::read(p, pref::coin), 0);
  EXPECT_EQ(p.getInt("Coin"), 77);
}

// Stores do not convert between types: the text "12" read as an integer gives the reader's 7, not
// 12. The key still counts as present, so hasKey and a default result can go together.
TEST_P(AnyStore, AValueOfTheOtherTypeReadsAsTheReadersDefault) {
  Prefs& p = *store;
  EXPECT_TRUE(p.setString("coin", "12"));
  EXPECT_EQ(p.getInt("coin", 7), 7);
  EXPECT_TRUE(p.hasKey("coin"));
  EXPECT_TRUE(p.setInt("user_name", 5));
  EXPECT_EQ(p.getString("user_name", "Becky"), "Becky");
  EXPECT_TRUE(p.setString("user_name", "Ana"));  // a write replaces value and type
  EXPECT_EQ(p.getString("user_name"), "Ana");
  EXPECT_EQ(p.getInt("user_name", -1), -1);
}

TEST_P(AnyStore, CountersSendTheOldValueThenIncrementAndCoinsStayInRange) {
  Prefs& p = *store;
  std::vector<std::string> sent;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(pref::countEvent(p, pref::ShowFlyBtn, [&](const std::string& v) {
      sent.push_back(v);
      EXPECT_EQ(pref::read(p, pref::ShowFlyBtn), std::stoi(v)) << "sent before the increment";
    }));
  EXPECT_EQ(sent, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(pref::read(p, pref::ShowFlyBtn), 3);

  EXPECT_EQ(pref::addCoins(p, 200).coins, 200);
  EXPECT_EQ(pref::addCoins(p, -500).coins, 0) << "coins never go below 0";
  // Adding 100 to a balance 5 below the maximum would overflow 32 bits, so the result has to stop
  // at INT32_MAX.
  EXPECT_TRUE(pref::write(p, pref::coin, INT32_MAX - 5));
  EXPECT_EQ(pref::addCoins(p, 100).coins, INT32_MAX);
  // A negative balance can only get here by a direct write, as addCoins itself stops at 0. Adding
  // 30 must give 30, not a large negative number.
  EXPECT_TRUE(pref::write(p, pref::coin, INT32_MIN + 5));
  EXPECT_EQ(pref::addCoins(p, 30).coins, 30) << "a stored negative balance counts as 0";
  // Brings the balance from 30 to 31, the figure both purchases below depend on.
  EXPECT_TRUE(pref::addCoins(p, 1).status);

  // A purchase: exactly the price leaves 0; a price above the balance writes nothing.
  PrefChange owned = pref::change(pref::GetCharacterN, 3, 1);
  // The pointer and count pass one extra change to be stored together with the payment. At a price
  // of 32 against 31 coins, neither the coins nor the character may change.
  pref::CoinBalance short_ = pref::spendCoins(p, 32, {&owned, 1});
  EXPECT_FALSE(short_.status);
  EXPECT_EQ(short_.coins, 31);
  EXPECT_EQ(pref::read(p, pref::GetCharacterN, 3), 0);
  pref::CoinBalance paid = pref::spendCoins(p, 31, {&owned, 1});
  EXPECT_TRUE(paid.status);
  EXPECT_EQ(paid.coins, 0);
  EXPECT_EQ(pref::read(p, pref::coin), 0);
  EXPECT_EQ(pref::read(p, pref::GetCharacterN, 3), 1);
}

TEST_P(AnyStore, ASeveralKeyWriteSetsAndDeletesInOrder) {
  Prefs& p = *store;
  EXPECT_TRUE(p.setString("gone", "x"));
  // Changes apply in list order, so "a" is first 1 and then 3. An implementation that grouped or
  // reordered them could leave the wrong value.
  std::vector<PrefChange> changes = {PrefChange::integer("a", 1), PrefChange::text("b", "two"),
                                     PrefChange::erase("gone"), PrefChange::integer("a", 3)};
  EXPECT_TRUE(p.setMany(changes));
  EXPECT_EQ(p.getInt("a"), 3) << "a later change of the same key wins";
  EXPECT_EQ(p.getString("b"), "two");
  EXPECT_FALSE(p.hasKey("gone"));
  // An empty list is a successful write of nothing, so callers need not check for it.
  EXPECT_TRUE(p.setMany({}));
}

TEST_P(AnyStore, EntriesDeleteAndOddKeys) {
  Prefs& p = *store;
  EXPECT_TRUE(p.setInt("b", -3));
  // The length is given explicitly because a string built from the bare literal would end at the
  // zero byte. The value must come back with all three bytes.
  EXPECT_TRUE(p.setString("a", std::string("x\0y", 3)));
  EXPECT_TRUE(p.setString("", "empty key"));
  EXPECT_TRUE(p.setString("名字", "玩家"));
  auto e = p.entries();
  ASSERT_EQ(e.size(), 4u);
  // The keys were written as "b", "a", "" and the Chinese one, but entries come back sorted by
  // key, so the empty key is first and "b" third.
  EXPECT_EQ(e[0].key, "");
  EXPECT_EQ(e[1].key, "a");
  EXPECT_EQ(e[1].stringValue, std::string("x\0y", 3));
  EXPECT_TRUE(e[2].isInt);
  EXPECT_EQ(e[2].intValue, -3);
  EXPECT_EQ(p.getString("名字"), "玩家");
  EXPECT_TRUE(p.deleteKey("b"));
  // Deleting an absent key succeeds, since the result the caller wanted already holds.
  EXPECT_TRUE(p.deleteKey("missing"));
  EXPECT_FALSE(p.hasKey("b"));
  EXPECT_EQ(p.entries().size(), 3u);
  EXPECT_TRUE(p.deleteAll());
  EXPECT_TRUE(p.entries().empty());
}

// ---- the database ----

TEST(SqliteStore, ValuesSurviveReopeningAndTheDatabaseRunsInWalMode) {
  TempDir dir;
  fs::path file = dir / "profile.db";
  {
    auto p = SqlitePrefs::open(file);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->setInt("coin", 1234));
    EXPECT_TRUE(p->setString("user_name", "Ana"));
    // Checked while the store is open, because SQLite normally removes the -wal file when the last
    // connection closes cleanly.
    EXPECT_TRUE(fs::exists(dir / "profile.db-wal"));
  }
  // The first store went out of scope above, so these values can only come from the disk.
  auto p = SqlitePrefs::open(file);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getInt("coin"), 1234);
  EXPECT_EQ(p->getString("user_name"), "Ana");
  EXPECT_EQ(p->integrityCheck(), "ok");
}

// A write of several keys that fails part-way (here a trigger of the database refuses its third
// key, as a full disk or a failing device would at any statement) leaves every key as it was.
TEST(SqliteStore, ASeveralKeyWriteThatFailsPartWayChangesNothing) {
  TempDir dir;
  fs::path file = dir / "profile.db";
  {
    auto p = SqlitePrefs::open(file);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->setInt("coin", 500));
    EXPECT_TRUE(p->setString("user_name", "Ana"));
  }
  {
    // A plain SQLite connection adds the trigger while no store is open. Triggers are part of the
    // database, so the store opened next meets it as well.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'GetCharacter5' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  auto p = SqlitePrefs::open(file);
  ASSERT_TRUE(p);
  // The refused key comes last on purpose: the coin change and the deletion have already run
  // inside the transaction when the third statement fails, so only a rollback can bring back 500
  // and "Ana".
  std::vector<PrefChange> buy = {PrefChange::integer("coin", 0), PrefChange::erase("user_name"),
                                 PrefChange::integer("GetCharacter5", 1)};
  WriteStatus st = p->setMany(buy);
  EXPECT_FALSE(st);
  EXPECT_NE(st.reason.find("refused by the test"), std::string::npos) << st.reason;
  EXPECT_EQ(p->getInt("coin"), 500);
  EXPECT_EQ(p->getString("user_name"), "Ana");
  EXPECT_FALSE(p->hasKey("GetCharacter5"));
  // The store goes on working: the next write is its own transaction again.
  EXPECT_TRUE(p->setInt("coin", 400));
  EXPECT_TRUE(p->setMany(std::vector<PrefChange>{PrefChange::integer("GetCharacter4", 1)}));
  // A second connection opened while the first is still in use sees committed data only. It would
  // miss these values if the failed write had left a transaction open.
  auto again = SqlitePrefs::open(file);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getInt("coin"), 400);
  EXPECT_EQ(again->getInt("GetCharacter4"), 1);
}

TEST(SqliteStore, ValuesTheGameDoesNotWriteReadAsDefaults) {
  TempDir dir;
  fs::path file = dir / "profile.db";
  { ASSERT_TRUE(SqlitePrefs::open(file)); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // 1099511627776 is 2^40 and -2147483649 is one below the smallest 32-bit integer, so both are
  // integers to SQLite but out of range for the store. 2147483647 is the largest that fits and
  // must be read.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO prefs VALUES('big', 1099511627776), ('low', -2147483649),"
                         "('real', 1.5), ('blob', x'00ff'), ('null', NULL), ('max', 2147483647)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  Captured log;
  auto p = SqlitePrefs::open(file, log.sink());
  ASSERT_TRUE(p);
  // None of these may be truncated or converted: both readers fall back to their own defaults, 9
  // and "d".
  for (const char* k : {"big", "low", "real", "blob", "null"}) {
    EXPECT_EQ(p->getInt(k, 9), 9) << k;
    EXPECT_EQ(p->getString(k, "d"), "d") << k;
  }
  EXPECT_EQ(p->getInt("max"), 2147483647);
  // Unreadable values are still listed, flagged as such: five of the six rows, all but "max".
  int unreadable = 0;
  for (auto& e : p->entries()) unreadable += e.readable ? 0 : 1;
  EXPECT_EQ(unreadable, 5);
  EXPECT_TRUE(log.lines.empty());
}

// A child writes the coin balance in a loop and reports each value once its write returned; it
// is killed at an arbitrary moment. The profile then holds the last reported value, or the next
// one when the kill fell between a committed write and its report, and is sound.
TEST(SqliteStore, AKilledWriterLosesNothingItWrote) {
  TempDir dir;
  fs::path file = dir / "profile.db";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves only through _exit. A normal return would run the test framework and the
  // TempDir destructor in the child too, deleting the directory the parent still uses.
  if (pid == 0) {
    close(fds[0]);
    auto p = SqlitePrefs::open(file, [](LogLevel, std::string_view) {});
    if (!p) _exit(2);
    // The time limit keeps a child from running on if the parent dies. At 30 seconds it is longer
    // than the parent's 20, so the kill comes before the child stops by itself.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int32_t i = 1; i <= 1'000'000 && std::chrono::steady_clock::now() < end; ++i) {
      if (!p->setInt("coin", i)) _exit(4);
      // The report follows the finished write, so a number in the pipe was stored first. Four
      // bytes go into a pipe in one piece, so the kill cannot leave half a number.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
  }
  // The parent must close its copy of the write end; otherwise the pipe would never reach its end
  // after the child dies.
  close(fds[1]);

  int32_t last = 0;
  int reports = 0;
  // Takes one report if one arrives in time. A timeout, an error or the end of the pipe returns
  // false and leaves the last value untouched.
  auto readOne = [&](int timeoutMs) {
    pollfd pfd{fds[0], POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    int32_t v = 0;
    if (read(fds[0], &v, sizeof v) != sizeof v) return false;
    last = v;
    ++reports;
    return true;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reports < 25 && std::chrono::steady_clock::now() < deadline) readOne(1000);
  // The child is killed after at least 25 reports or at the deadline, in the middle of its loop,
  // so it gets no chance to close the database.
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Reports sent before the kill may still wait in the pipe. They must be drained first, or the
  // last value would be too old and the comparison below would fail. The count only bounds the
  // loop, as the child sends at most 1,000,000.
  for (int i = 0; i < 2'000'000 && readOne(0); ++i) {
  }
  close(fds[0]);
  ASSERT_GE(reports, 25) << "the writer did not get going";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before the kill";

  Captured log;
  // Opening has to recover from whatever the killed process left beside the database, without
  // treating it as damage and moving the profile away.
  auto p = SqlitePrefs::open(file, log.sink());
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->movedAside().empty());
  int32_t coin = p->getInt("coin");
  EXPECT_TRUE(coin == last || coin == last + 1) << "read " << coin << ", last reported " << last;
  EXPECT_EQ(p->integrityCheck(), "ok");
}

// One way to spoil a profile: a name for the failure message and a function that leaves something
// unusable at the given path, which does not exist beforehand.
struct Damage {
  const char* name;
  std::function<void(const fs::path&)> make;
};

TEST(SqliteStore, ADamagedProfileIsMovedAsideAndAFreshOneStarts) {
  const std::vector<Damage> cases = {
      {"text instead of a database",
       [](const fs::path& f) { writeFile(f, std::string(5000, 'x') + "not a database"); }},
      {"damaged pages",
       [](const fs::path& f) {
         {
           auto p = SqlitePrefs::open(f);
           // 200 values of 900 bytes make about 180,000 bytes, so the file is far longer than the
           // 16,384 bytes the damage below reaches. The store closes before the file is read.
           for (int i = 0; i < 200; ++i)
             ASSERT_TRUE(p->setString("key" + std::to_string(i), std::string(900, 'v')));
         }
         std::string bytes = readFile(f);
         ASSERT_GT(bytes.size(), 4096u * 4);
         // Bytes 4096 to 16383 are overwritten. The first 4096, with the SQLite header, stay
         // intact, so the file still looks like a database and a check of the header alone would
         // accept it.
         for (size_t i = 4096; i < 4096 * 4; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0xff));
         writeFile(f, bytes);
       }},
      {"a table of another shape",
       [](const fs::path& f) {
         // This file is a sound database whose prefs table has other columns, so an integrity
         // check cannot tell it from a good one; the shape of the table has to be looked at.
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2)", nullptr,
                      nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"a directory in its place", [](const fs::path& f) { fs::create_directories(f / "inner"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::path file = dir / "profile.db";
    c.make(file);
    // The directory case has no bytes to compare, so only its move is checked; the files must also
    // keep their content exactly.
    bool wasFile = fs::is_regular_file(file);
    std::string before = wasFile ? readFile(file) : "";

    Captured log;
    auto p = SqlitePrefs::open(file, log.sink());
    ASSERT_TRUE(p);
    EXPECT_TRUE(log.has("moved aside")) << (log.lines.empty() ? "" : log.lines.back());
    ASSERT_FALSE(p->movedAside().empty());
    EXPECT_TRUE(fs::exists(p->movedAside()));
    if (wasFile) {
      EXPECT_TRUE(readFile(p->movedAside()) == before) << "the damaged file is kept as it was";
    }
    // The fresh store must start empty and work at once, with nothing carried over from the
    // damaged one.
    EXPECT_TRUE(p->entries().empty());
    EXPECT_TRUE(p->setInt("coin", 5));
    EXPECT_EQ(p->getInt("coin"), 5);
    EXPECT_EQ(p->integrityCheck(), "ok");
  }
}

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted to make the comparison
  // stable.
  std::sort(out.begin(), out.end());
  return out;
}

// A profile that holds values and cannot take a write: reads still work, every write and delete
// fails with its reason within the busy timeout, and the file keeps what it held.
TEST(SqliteStore, AWriteThatCannotBeStoredFailsWithItsReasonAndChangesNothing) {
  for (const auto& c : test::unwritableProfiles()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::path file = dir / "profile.db";
    {
      auto p = SqlitePrefs::open(file);
      ASSERT_TRUE(p);
      ASSERT_TRUE(p->setInt("coin", 700));
      ASSERT_TRUE(p->setString("user_name", "Ana"));
    }
    // Makes the profile unwritable and returns the function that undoes it. The values have to be
    // stored before this point, and the store closed.
    auto lift = c.make(file);
    {
      // Declared first in the block so that it is destroyed last, after the store has closed. The
      // block ends before lift() is called.
      test::WithoutFileOverride rights;
      Captured log;
      auto p = SqlitePrefs::open(file, log.sink(), 100ms);
      ASSERT_TRUE(p);
      // Only the read-only cases are known at open. In the others the store opens as writable and
      // the failure shows at the write itself.
      EXPECT_EQ(p->readOnly(), c.code == WriteStatus::ReadOnly);
      EXPECT_EQ(p->getInt("coin"), 700);
      EXPECT_EQ(p->getString("user_name"), "Ana");

      auto start = std::chrono::steady_clock::now();
      WriteStatus st = p->setInt("coin", 200);
      EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the wait for a lock is bounded";
      EXPECT_EQ(st.code, c.code);
      EXPECT_FALSE(st.ok());
      EXPECT_NE(st.reason.find(c.reason), std::string::npos) << st.reason;
      EXPECT_EQ(p->getInt("coin"), 700);

      // The change starts from the stored 700 and fails to store 900, so it must report 700; a
      // caller showing the returned number would otherwise display coins that do not exist.
      pref::CoinBalance coins = pref::addCoins(*p, 200);
      EXPECT_EQ(coins.status.code, c.code);
      EXPECT_EQ(coins.coins, 700) << "a failed change reports the stored balance";
      EXPECT_EQ(p->setString("user_name", "Bo").code, c.code);
      EXPECT_EQ(p->deleteKey("coin").code, c.code);
      EXPECT_EQ(p->deleteAll().code, c.code);
      EXPECT_EQ(p->entries().size(), 2u);
      EXPECT_EQ(p->getString("user_name"), "Ana");
      // Failed writes are reported through the returned status alone, so the log stays empty and
      // the caller decides what to say.
      EXPECT_TRUE(log.lines.empty()) << log.lines.front();
      if (c.code == WriteStatus::ReadOnly) {
        // SQLite can create -wal and -shm files even for a reader, so the exact list of names
        // shows that none was left.
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"profile.db"}))
            << "reading a read-only profile leaves nothing beside it";
      }
    }
    lift();
    auto p = SqlitePrefs::open(file);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->readOnly());
    EXPECT_EQ(p->getInt("coin"), 700);
    EXPECT_EQ(p->getString("user_name"), "Ana");
    EXPECT_FALSE(p->hasKey("other"));
    EXPECT_TRUE(p->setInt("coin", 800)) << "the condition lifted, writes work again";
  }
}

// A database another process holds exclusively cannot even be read: the open waits the busy
// timeout, then fails loudly and leaves the file as it is.
TEST(SqliteStore, AProfileLockedExclusivelyFailsToOpenAfterTheBusyTimeout) {
  TempDir dir;
  fs::path file = dir / "profile.db";
  {
    auto p = SqlitePrefs::open(file);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->setInt("coin", 700));
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // In exclusive locking mode SQLite keeps its file lock after the transaction ends, so the COMMIT
  // does not release it. The lock lasts until this connection closes.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  Captured log;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SqlitePrefs::open(file, log.sink(), 100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(log.has("locked")) << (log.lines.empty() ? "" : log.lines.back());
  // Closing the connection gives up the lock, and the same file must then open normally with its
  // value.
  sqlite3_close(other);

  auto p = SqlitePrefs::open(file);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->movedAside().empty()) << "a lock is not damage";
  EXPECT_EQ(p->getInt("coin"), 700);
}

// Mounts a small fresh file system on `dir` in a mount namespace of the calling process alone, so
// that the mount goes with the process. False when the system allows neither namespace.
bool mountSmallFileSystem(const fs::path& dir, size_t bytes) {
  // A process with enough privilege gets its own mount namespace directly. Otherwise a user
  // namespace is created along with it, in which the process may mount.
  if (unshare(CLONE_NEWNS) != 0) {
    // The ids are read before unshare, since inside the new namespace they have no mapping yet.
    // For user 1000 the line written below is "0 1000 1": root inside stands for 1000 outside.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Linux refuses an unprivileged write to gid_map until setgroups is denied, so this has to
    // come first.
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // Makes every mount private first; with shared propagation the new file system could also appear
  // in the namespace the process came from.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::string size = "size=" + std::to_string(bytes);
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

// A write that finds the disk full fails with its reason and leaves the stored values as they
// were. The disk is a small file system of the child's own.
TEST(SqliteStore, AFullDiskFailsTheWriteAndKeepsTheStoredValues) {
  TempDir dir;
  // The child reports through its exit code, because test assertions that fail there would not
  // reach the parent. Each check has its own number, and 99 means that the mount was not possible.
  constexpr int kNoFileSystem = 99;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!mountSmallFileSystem(dir.path(), 256 * 1024)) _exit(kNoFileSystem);
    fs::path file = dir / "profile.db";
    {
      auto p = SqlitePrefs::open(file, [](LogLevel, std::string_view) {});
      if (!p) _exit(2);
      if (!p->setInt("coin", 700)) _exit(3);
      // 1 << 20 is 1,048,576 bytes, four times the 262,144 the file system holds, so this value
      // cannot fit whatever else is stored.
      WriteStatus st = p->setString("ITEM_save1", std::string(1 << 20, 'x'));
      if (st.ok() || st.reason.find("full") == std::string::npos) _exit(4);
      if (p->getInt("coin") != 700 || p->hasKey("ITEM_save1")) _exit(5);
      pref::CoinBalance b = pref::addCoins(*p, 200);
      // A small write may or may not still find room, so both outcomes pass, provided status and
      // balance agree: 900 if stored, 700 if not.
      if (b.status ? b.coins != 900 : b.coins != 700) _exit(6);
      if (st.code != WriteStatus::Full) _exit(10 + st.code);
    }
    // Reopening checks what is on the disk, not what the first store remembers. The balance may be
    // 700 or 900, hence the lower bound.
    auto p = SqlitePrefs::open(file, [](LogLevel, std::string_view) {});
    if (!p || p->hasKey("ITEM_save1") || p->getInt("coin") < 700) _exit(7);
    if (p->integrityCheck() != "ok") _exit(8);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// SQLite takes a file of zero length as a new database, so there is nothing to move aside or warn
// about.
TEST(SqliteStore, AnEmptyFileIsAnEmptyProfileNotDamage) {
  TempDir dir;
  writeFile(dir / "profile.db", "");
  Captured log;
  auto p = SqlitePrefs::open(dir / "profile.db", log.sink());
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->movedAside().empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST(Profile, AProfileThatCannotBeCreatedRunsInMemoryWithAnError) {
  TempDir dir;
  writeFile(dir / "plain-file", "x");
  Captured log;
  // The parent of this path is a regular file, so the directory cannot be created. The caller
  // still gets a working store, and its type shows that it is the memory one.
  auto p = openProfile(dir / "plain-file" / "valkor", log.sink());
  ASSERT_TRUE(p);
  EXPECT_NE(dynamic_cast<MemoryPrefs*>(p.get()), nullptr);
  EXPECT_TRUE(log.has("kept in memory only"));
  EXPECT_TRUE(p->setInt("coin", 3));
  EXPECT_EQ(p->getInt("coin"), 3);

  auto real = openProfile(dir / "profile", log.sink());
  EXPECT_NE(dynamic_cast<SqlitePrefs*>(real.get()), nullptr);
  EXPECT_TRUE(fs::exists(dir / "profile" / kProfileFileName));
}

TEST(Profile, AProfileThatCanBeReadButNotWrittenPlaysOnACopyOfItsValues) {
  for (const auto& c : test::unwritableProfiles()) {
    // Other failures can pass, such as a lock being released, and are skipped here; this test is
    // about a profile known to be read-only when opened.
    if (c.code != WriteStatus::ReadOnly) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      auto p = SqlitePrefs::open(dir / kProfileFileName);
      ASSERT_TRUE(p);
      ASSERT_TRUE(p->setInt("coin", 700));
      ASSERT_TRUE(p->setString("user_name", "Ana"));
      ASSERT_TRUE(pref::write(*p, pref::GetCharacterN, 2, 1));
      ASSERT_TRUE(pref::write(*p, pref::FirstPlay, 1));
    }
    auto lift = c.make(dir / kProfileFileName);
    {
      test::WithoutFileOverride rights;
      Captured log;
      auto p = openProfile(dir.path(), log.sink());
      ASSERT_TRUE(p);
      EXPECT_NE(dynamic_cast<MemoryPrefs*>(p.get()), nullptr);
      ASSERT_EQ(log.lines.size(), 1u) << "said once, at open";
      EXPECT_TRUE(log.has("can be read but not written")) << log.lines[0];
      EXPECT_TRUE(log.has("read-only")) << log.lines[0];
      EXPECT_EQ(pref::read(*p, pref::coin), 700);
      EXPECT_EQ(pref::read(*p, pref::user_name), "Ana");
      EXPECT_EQ(pref::read(*p, pref::GetCharacterN, 2), 1);
      EXPECT_EQ(pref::read(*p, pref::FirstPlay), 1);
      // The addition succeeds because it changes the copy in memory: 900 there, while the file
      // keeps 700, as the reopening at the end confirms.
      pref::CoinBalance b = pref::addCoins(*p, 200);
      EXPECT_TRUE(b.status);
      EXPECT_EQ(b.coins, 900) << "the run goes on with its copy";
      EXPECT_EQ(log.lines.size(), 1u);
    }
    lift();
    auto p = SqlitePrefs::open(dir / kProfileFileName);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getInt("coin"), 700) << "nothing was written";
  }
}

// The override wins and is used as given, even when relative. Next comes an absolute xdg path with
// "valkor" added; a relative or empty one is ignored in favour of the home directory. With none of
// them the result is an empty path.
TEST(Profile, DirectoryResolution) {
  struct Case {
    const char* override;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/tmp/p", "/x", "/h", "/tmp/p"},
      {"rel/dir", nullptr, "/h", "rel/dir"},
      {"", "/data", "/h", "/data/valkor"},
      {"", "relative", "/h", "/h/.local/share/valkor"},
      {"", "", "/h", "/h/.local/share/valkor"},
      {"", nullptr, "/h", "/h/.local/share/valkor"},
      {"", nullptr, nullptr, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveProfileDir(c.override, c.xdg, c.home), fs::path(c.expected))
        << c.override << " | " << (c.xdg ? c.xdg : "(unset)") << " | " << (c.home ? c.home : "(unset)");
}

}  // namespace
}  // namespace valkor
