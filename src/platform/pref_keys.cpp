/*
 * Changes the coin balance through one transactional write and describes the known keys in a table
 * that findKey searches. spendCoins checks the price and then hands the negated amount to
 * addCoins, which computes the new balance and stores it together with the caller's other changes.
 * Both return the balance to show next to the write's status, so a failed write yields the old
 * amount.
 */
#include "platform/pref_keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace valkor::pref {

CoinBalance addCoins(Prefs& p, int32_t delta, std::span<const PrefChange> alongWith) {
  int32_t before = std::max(read(p, coin), 0);
  // The sum is made in 64 bits so that it cannot overflow before the clamp: 2147483647 + 1 stays
  // 2147483647, and 30 - 50 becomes 0.
  int64_t v = std::clamp<int64_t>(int64_t(before) + delta, 0, std::numeric_limits<int32_t>::max());
  std::vector<PrefChange> changes;
  changes.reserve(alongWith.size() + 1);
  // The balance goes first and a later change of the same key wins, so alongWith must not contain
  // the coin key; otherwise the stored balance would differ from the one returned.
  changes.push_back(change(coin, static_cast<int32_t>(v)));
  changes.insert(changes.end(), alongWith.begin(), alongWith.end());
  WriteStatus status = p.setMany(changes);
  if (!status) return {before, std::move(status)};
  return {static_cast<int32_t>(v), std::move(status)};
}

CoinBalance spendCoins(Prefs& p, int32_t price, std::span<const PrefChange> alongWith) {
  int32_t before = std::max(read(p, coin), 0);
  // A negative price would turn into a gain once negated below. With a balance of 50, a price of
  // 50 passes and leaves 0, while 51 is refused and 50 is returned.
  if (price < 0 || before < price) return {before, {WriteStatus::Failed, "not enough coins"}};
  return addCoins(p, -price, alongWith);
}

namespace {

constexpr KeyInfo intKey(IntKey k, std::string_view meaning) {
  return {k.name, true, k.def, {}, false, meaning};
}
constexpr KeyInfo stringKey(StringKey k, std::string_view meaning) {
  return {k.name, false, 0, k.def, false, meaning};
}
constexpr KeyInfo family(const IntFamily& f, std::string_view meaning) {
  return {f.prefix, true, f.def, {}, true, meaning};
}

constexpr std::array kTable = {
    intKey(coin, "coin balance"),
    family(GetCharacterN, "character N owned (flag)"),
    intKey(StartScene, "chosen mode and difficulty 0-5"),
    intKey(StartNumber, "bots of the chosen match size"),
    intKey(SceneNumber, "bot-count choice of the match-start menu"),
    intKey(unlockalone, "second mode: 0 locked, 1 may unlock, 2 unlocked"),
    stringKey(user_name, "display name (\"Becky\" on the home screen when unset)"),
    stringKey(lastLogin, "last home-screen visit, yyyyMMdd"),
    stringKey(lastsign, "last collected coin-calendar day, yyyyMMdd"),
    intKey(signdays, "coin calendar: current day 0-7"),
    family(signdayN, "coin calendar: day N collected (flag)"),
    family(signdaysN, "character calendar: day N signed (flag)"),
    stringKey(SignData, "character calendar: last date advanced, yyyy-MM-dd"),
    intKey(SignDataCount, "character calendar: later dates seen"),
    intKey(ShowSignCount, "analytics counter"),
    intKey(HideSignCount, "analytics counter"),
    intKey(AwardDialog, "analytics counter"),
    intKey(luckdraw, "wheel spins ever made"),
    intKey(luckdrawAD, "wheel spin presses (analytics)"),
    intKey(LettoryCount, "wheel spins since the last match"),
    intKey(FirstPlay, "first match started (flag)"),
    intKey(FirstPlane, "left the plane once (flag)"),
    intKey(firstfinish, "finished a match once (flag)"),
    intKey(ShowFlyBtn, "analytics counter"),
    intKey(InitiativeShowFlyBtn, "analytics counter"),
    intKey(PassivityShowFlyBtn, "analytics counter"),
    stringKey(UID, "player id"),
    intKey(INDEX_CRE_CHAR, "creation-screen model (never written)"),
};

// findKey recognises numbered keys only through this list, so a family added to kTable must be
// added here as well.
const IntFamily* const kFamilies[] = {&GetCharacterN, &signdayN, &signdaysN};

}  // namespace

std::span<const KeyInfo> keyTable() { return kTable; }

const KeyInfo* findKey(std::string_view key) {
  for (const KeyInfo& k : kTable)
    if (!k.family && k.name == key) return &k;
  for (const IntFamily* f : kFamilies) {
    // The key must be longer than the prefix, which also guarantees that num[0] exists.
    if (key.size() <= f->prefix.size() || key.substr(0, f->prefix.size()) != f->prefix) continue;
    std::string_view num = key.substr(f->prefix.size());
    // One family's prefix can begin another's: "signdays3" leaves "s3" after "signday" and is
    // skipped here, then matches "signdays" with 3. The digit test also turns away a minus sign,
    // which from_chars would accept.
    if (num[0] < '0' || num[0] > '9' || (num.size() > 1 && num[0] == '0')) continue;
    int n = -1;
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
    // The whole rest must be a number within the family's range, so "signday6" is found but
    // "signday7" and "signday6x" are not.
    if (ec != std::errc() || end != num.data() + num.size() || n < f->first || n > f->last) continue;
    for (const KeyInfo& k : kTable)
      if (k.family && k.name == f->prefix) return &k;
  }
  return nullptr;
}

}  // namespace valkor::pref
