// The SQLite profile store: durable writes per second, and the coin read-modify-write of every
// coin change, each in a fresh profile in a temporary directory.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/pref_keys.h"
#include "platform/sqlite_prefs.h"

namespace {

// Owns one throwaway profile for a single benchmark run: the constructor makes the directory and
// opens the store in it, and the destructor undoes both. An open that fails shows up as a null
// store(), which each benchmark tests before its timed loop.
class TempProfile {
 public:
  TempProfile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "valkor-bench-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs this writable string rather
    // than a literal.
    if (char* p = mkdtemp(pattern.data())) dir_ = p;
    store_ = valkor::SqlitePrefs::open(dir_ / "profile.db");
  }
  ~TempProfile() {
    // Members are destroyed only after this body ends, so without the reset the database would
    // still be open while its directory is removed.
    store_.reset();
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the process.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  valkor::SqlitePrefs* store() { return store_.get(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<valkor::SqlitePrefs> store_;
};

void BM_PrefsIntWrite(benchmark::State& state) {
  TempProfile p;
  if (!p.store()) {
    state.SkipWithError("profile cannot be opened");
    return;
  }
  int32_t i = 0;
  for (auto _ : state) {
    // Seven keys take turns while i keeps rising, so a rewrite always changes the value: signday0
    // gets 0, then 7, then 14.
    if (!p.store()->setInt("signday" + std::to_string(i % 7), i)) {
      state.SkipWithError("write failed");
      break;
    }
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
// Rates use wall-clock time, because time spent waiting for the disk does not count as CPU time.
BENCHMARK(BM_PrefsIntWrite)->UseRealTime();

void BM_PrefsStringWrite(benchmark::State& state) {
  TempProfile p;
  if (!p.store()) {
    state.SkipWithError("profile cannot be opened");
    return;
  }
  // Each write changes the text: SQLite skips the commit of a write that changes nothing.
  std::string value(static_cast<size_t>(state.range(0)), 'i');
  size_t n = 0;
  for (auto _ : state) {
    // Flips the lowest bit of one character per write, 'i' to 'h' and back, keeping the length
    // fixed. With 16 characters, write 17 turns the first one back to 'i'.
    value[n++ % value.size()] ^= 1;
    if (!p.store()->setString("ITEM_save1", value)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrefsStringWrite)->Arg(16)->Arg(4096)->UseRealTime();

void BM_CoinReadModifyWrite(benchmark::State& state) {
  TempProfile p;
  if (!p.store()) {
    state.SkipWithError("profile cannot be opened");
    return;
  }
  for (auto _ : state) {
    valkor::pref::CoinBalance b = valkor::pref::addCoins(*p.store(), 200);
    if (!b.status) {
      state.SkipWithError("write failed");
      break;
    }
    benchmark::DoNotOptimize(b.coins);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoinReadModifyWrite)->UseRealTime();

// A purchase: the coin balance and the character's flag in one transaction, against the same two
// values written one after the other.
void BM_PurchaseOneTransaction(benchmark::State& state) {
  TempProfile p;
  // A starting balance of 1073741824 lets every iteration spend one coin without running out.
  if (!p.store() || !p.store()->setInt("coin", 1 << 30)) {
    state.SkipWithError("profile cannot be opened");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    // Slot 0 gets 0 at n = 0 and 18 at n = 18, so returning to a flag still changes its value.
    valkor::PrefChange own = valkor::pref::change(valkor::pref::GetCharacterN, n % 18, n);
    ++n;
    valkor::pref::CoinBalance b = valkor::pref::spendCoins(*p.store(), 1, {&own, 1});
    if (!b.status) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PurchaseOneTransaction)->UseRealTime();

void BM_PurchaseTwoWrites(benchmark::State& state) {
  TempProfile p;
  if (!p.store() || !p.store()->setInt("coin", 1 << 30)) {
    state.SkipWithError("profile cannot be opened");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    int32_t coins = p.store()->getInt("coin");
    // The || stops after a failed coin write, leaving the flag untouched; if only the flag write
    // fails, the coin is already spent.
    if (!p.store()->setInt("coin", coins - 1) || !p.store()->setInt("GetCharacter" + std::to_string(n % 18), n)) {
      state.SkipWithError("write failed");
      break;
    }
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PurchaseTwoWrites)->UseRealTime();

void BM_PrefsRead(benchmark::State& state) {
  TempProfile p;
  if (!p.store()) {
    state.SkipWithError("profile cannot be opened");
    return;
  }
  // Stores the key first so that the timed reads find a value.
  if (!p.store()->setInt("coin", 5)) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(p.store()->getInt("coin"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsRead);

}  // namespace
