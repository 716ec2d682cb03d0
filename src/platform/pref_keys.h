#pragma once
// Every key of the profile store, with its type and the default its readers use. Game code reads
// and writes keys only through these names. A missing key, or a value of the other type, reads as
// the default given here.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/prefs.h"

namespace valkor::pref {

struct IntKey {
  std::string_view name;
  int32_t def = 0;
};
struct StringKey {
  std::string_view name;
  std::string_view def;
};
// A family of integer keys: a fixed prefix followed by a decimal number without leading zeros.
struct IntFamily {
  std::string_view prefix;
  int32_t def = 0;
  int first = 0, last = std::numeric_limits<int>::max();  // the numbers in use
  std::string key(int n) const { return std::string(prefix) + std::to_string(n); }
};

// Coin balance; every change is a read-modify-write (addCoins).
inline constexpr IntKey coin{"coin", 0};
// Character N of the roster is owned (flag).
inline constexpr IntFamily GetCharacterN{"GetCharacter", 0};
// Chosen mode and difficulty, 0-5 (ModelState).
inline constexpr IntKey StartScene{"StartScene", 0};
// Bots of the chosen match size: 19, 39 or 59.
inline constexpr IntKey StartNumber{"StartNumber", 39};
// Bot-count choice of the match-start menu.
inline constexpr IntKey SceneNumber{"SceneNumber", 19};
// The second mode: 0 locked, 1 may be unlocked, 2 unlocked; never goes from 2 back to 1.
inline constexpr IntKey unlockalone{"unlockalone", 0};
inline constexpr int32_t kUnlockLocked = 0, kUnlockMayUnlock = 1, kUnlockUnlocked = 2;
// The player's display name. The home screen reads it with kHomeScreenUserName as default.
inline constexpr StringKey user_name{"user_name", ""};
inline constexpr std::string_view kHomeScreenUserName = "Becky";
// Compact dates (yyyyMMdd): last visit to the home screen, last collected coin-calendar day.
inline constexpr StringKey lastLogin{"lastLogin", ""};
inline constexpr StringKey lastsign{"lastsign", ""};
// Coin calendar: index (0-7) of the current day, and day N collected (flag).
inline constexpr IntKey signdays{"signdays", 0};
inline constexpr IntFamily signdayN{"signday", 0, 0, 6};
// Character calendar: day N signed (flag), the last date the counter advanced (short date), the
// number of later dates seen.
inline constexpr IntFamily signdaysN{"signdays", 0, 0, 6};
inline constexpr StringKey SignData{"SignData", ""};
inline constexpr IntKey SignDataCount{"SignDataCount", 0};
// Analytics counters (countEvent).
inline constexpr IntKey ShowSignCount{"ShowSignCount", 0};
inline constexpr IntKey HideSignCount{"HideSignCount", 0};
inline constexpr IntKey AwardDialog{"AwardDialog", 0};
inline constexpr IntKey ShowFlyBtn{"ShowFlyBtn", 0};
inline constexpr IntKey InitiativeShowFlyBtn{"InitiativeShowFlyBtn", 0};
inline constexpr IntKey PassivityShowFlyBtn{"PassivityShowFlyBtn", 0};
// Lucky wheel: spins ever made, spin presses counted for analytics, spins since the last match.
inline constexpr IntKey luckdraw{"luckdraw", 0};
inline constexpr IntKey luckdrawAD{"luckdrawAD", 0};
inline constexpr IntKey LettoryCount{"LettoryCount", 0};
// Tutorial flags.
inline constexpr IntKey FirstPlay{"FirstPlay", 0};
inline constexpr IntKey FirstPlane{"FirstPlane", 0};
inline constexpr IntKey firstfinish{"firstfinish", 0};
// The player's id, generated once on the device.
inline constexpr StringKey UID{"UID", ""};
// Character model offered on the creation screen; never written.
inline constexpr IntKey INDEX_CRE_CHAR{"INDEX_CRE_CHAR", 0};

// Key families of the character and world records: a prefix followed by a record's key (or, for
// the placed-object keys, a scene key followed by the suffix).
inline constexpr std::string_view CHARACTERS = "CHARACTERS";  // character keys joined by ","
inline constexpr std::string_view CHARACTER_ = "CHARACTER_";
inline constexpr std::string_view CharacterIndex_ = "CharacterIndex_";
inline constexpr std::string_view PLAYERS = "PLAYERS";  // saved players joined by ","
inline constexpr std::string_view PLAYER_ = "PLAYER_";
inline constexpr std::string_view NAME_ = "NAME_";
inline constexpr std::string_view CHARACTERKEY_ = "CHARACTERKEY_";
inline constexpr std::string_view ITEM_ = "ITEM_";    // item-list text
inline constexpr std::string_view EQUIP_ = "EQUIP_";  // equipment text
inline constexpr std::string_view FPSINDEX = "FPSINDEX";
inline constexpr std::string_view POS = "POS";
inline constexpr std::string_view LEVELNAME = "LEVELNAME";
inline constexpr std::string_view FOOD = "FOOD";
inline constexpr std::string_view WATER = "WATER";
inline constexpr std::string_view HEALTH = "HEALTH";
inline constexpr std::string_view OBJID = "OBJID";
inline constexpr std::string_view OBJUID = "OBJUID";
inline constexpr std::string_view OBJPOS = "OBJPOS";
inline constexpr std::string_view OBJROT = "OBJROT";

inline int32_t read(Prefs& p, IntKey k) { return p.getInt(k.name, k.def); }
inline WriteStatus write(Prefs& p, IntKey k, int32_t v) { return p.setInt(k.name, v); }
inline std::string read(Prefs& p, StringKey k) { return p.getString(k.name, k.def); }
inline WriteStatus write(Prefs& p, StringKey k, std::string_view v) { return p.setString(k.name, v); }
inline int32_t read(Prefs& p, const IntFamily& f, int n) { return p.getInt(f.key(n), f.def); }
inline WriteStatus write(Prefs& p, const IntFamily& f, int n, int32_t v) {
  return p.setInt(f.key(n), v);
}

// Changes for a write of several keys (Prefs::setMany).
inline PrefChange change(IntKey k, int32_t v) { return PrefChange::integer(k.name, v); }
inline PrefChange change(StringKey k, std::string_view v) { return PrefChange::text(k.name, v); }
inline PrefChange change(const IntFamily& f, int n, int32_t v) { return PrefChange::integer(f.key(n), v); }

// The balance after a coin change, and whether the change was stored.
struct [[nodiscard]] CoinBalance {
  int32_t coins = 0;   // the stored balance: the new one, or the unchanged one after a failure
  WriteStatus status;  // the write's outcome; a caller shows a change only when it is ok
};

// The balance as shown: a stored negative balance counts as 0.
inline int32_t coins(Prefs& p) { return std::max<int32_t>(0, read(p, coin)); }

// Adds delta to "coin" (negative to spend), held within 0 and the largest 32-bit integer: the
// balance never goes below 0 (a stored negative balance counts as 0). The changes `alongWith` are
// written in the same transaction as the balance, so either all of them are stored or none is.
CoinBalance addCoins(Prefs& p, int32_t delta, std::span<const PrefChange> alongWith = {});
// Takes `price` from "coin" together with `alongWith`, only when the balance holds the price;
// otherwise nothing is written and `status` is Failed with the reason "not enough coins".
CoinBalance spendCoins(Prefs& p, int32_t price, std::span<const PrefChange> alongWith = {});

// The analytics counter pattern: read v, hand v in decimal to send (which sends the event), then
// write v + 1. The status is the write's.
template <class Send>
WriteStatus countEvent(Prefs& p, IntKey k, Send&& send) {
  int32_t v = read(p, k);
  send(std::to_string(v));
  return write(p, k, v < std::numeric_limits<int32_t>::max() ? v + 1 : v);
}

// What the table says about a key, for tools. Family members match by prefix and number.
struct KeyInfo {
  std::string_view name;  // the key, or a family's prefix
  bool isInt = true;
  int32_t intDefault = 0;
  std::string_view stringDefault;
  bool family = false;
  std::string_view meaning;
};
std::span<const KeyInfo> keyTable();
const KeyInfo* findKey(std::string_view key);

}  // namespace valkor::pref
