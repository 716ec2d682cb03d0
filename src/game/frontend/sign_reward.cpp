/*
 * Runs the coin calendar from the stored day index, the flags of the days and the date of the last
 * collection. Refresh moves the index and draws the week; a press then picks a day into indexDay,
 * and collect pays for that day. The single, doubled and resign paths all end in collect, which
 * reads indexDay, so it must be set before any of them pays. Advertisement callbacks arrive later
 * and find their day in indexDay or signindex.
 */
#include "game/frontend/sign_reward.h"

#include "engine/tween.h"
#include "platform/dates.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "game/core/valkor.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {

void showAt(const std::vector<Ref<SceneObject>>& v, size_t i, bool on) {
  if (i < v.size()) setActive(v[i], on);
}
bool validDay(int index) { return index >= 0 && index < SignReward::kDays; }

}  // namespace

int SignReward::CheckLastSign(World& w) {
  auto stored = parseCompactDate(pref::read(*platform(w).prefs, pref::lastsign));
  if (!stored) return -1;
  // A clock set back before the stored date gives 0, so the week does not move.
  return daysSince(*stored, platform(w).wallClock->localNow()) >= 1 ? 1 : 0;
}

void SignReward::Refresh() {
  setActive(rewardPannel, false);
  Prefs& p = *platform(world()).prefs;
  // Returns true on failure, which lets the loop below stop at the first write that fails.
  auto fail = [&](const WriteStatus& s) {
    if (!s) world().log().error("coin calendar not stored: " + s.reason);
    return !s;
  };
  // Both 0 and -1 skip the move, so a player who never collected stays on the stored day.
  if (CheckLastSign() > 0) {
    int d = pref::read(p, pref::signdays);
    if (d + 1 > kDays || d < 0) {
      // A new week; a stored index out of the week's range starts one too.
      bool failed = fail(pref::write(p, pref::signdays, 0));
      for (int i = 0; i < kDays && !failed; ++i) failed = fail(pref::write(p, pref::signdayN, i, 0));
    } else if (pref::read(p, pref::signdayN, d) == 1) {
      // Only a collected day moves on: index 2 becomes 3, and a second Refresh on that date finds
      // day 3 uncollected and stays. Missed dates therefore skip no day.
      fail(pref::write(p, pref::signdays, d + 1));
    }
  }
  int current = pref::read(p, pref::signdays);
  // The range is tested first, so no flag outside the week is read.
  bool collected = validDay(current) && pref::read(p, pref::signdayN, current) == 1;
  for (int d = 0; d < kDays; ++d) {
    bool today = d == current;
    showAt(marks, d, today && collected);
    showAt(coins, d, !(today && collected));
    showAt(signBtn, d, today && !collected);
    showAt(resignBtn, d, false);
  }
}

void SignReward::ShowRewardItem(int index) {
  if (!validDay(index)) return;
  if (Toggle* t = isDouble.get(); t && t->isOn()) {
    // Set before the request, because GetDoubleReward takes the day from here.
    indexDay = index;
    DobbleReward();
    return;
  }
  UnityCallSDK::U3dCallFireBase("sign_" + std::to_string(index), "");
  setActive(rewardPannel, true);
  for (auto& b : btn) setActive(b, true);
  indexDay = index;
  // Shows the amount only; the coins are paid in GetSignReward or GetDoubleReward.
  if (Text* t = rewardText.get()) t->setText(std::to_string(kSingle[index]));
}

// Marks indexDay collected and pays amount, with the date of the collection, in one write; a day
// already collected pays nothing again, and a write that fails stores none of the three (the day
// stays open, to be collected on the next visit).
bool SignReward::collect(int amount) {
  if (!validDay(indexDay)) return false;
  Prefs& p = *platform(world()).prefs;
  // Stops a second press, or a doubling after a single collection, from paying the same day twice.
  if (pref::read(p, pref::signdayN, indexDay) == 1) return false;
  const PrefChange along[] = {pref::change(pref::signdayN, indexDay, 1),
                              pref::change(pref::lastsign, compactDate(platform(world()).wallClock->localNow()))};
  if (auto b = pref::addCoins(p, amount, along); !b.status) {
    world().log().error("coin calendar not stored: " + b.status.reason);
    return false;
  }
  return true;
}

void SignReward::GetSignReward() {
  if (!validDay(indexDay)) return;
  collect(kSingle[indexDay]);
  for (auto& b : btn) setActive(b, false);
}

void SignReward::showTip() {
  if (SceneObject* tip = Valkor::of(world()).tip.get()) tip->setActive(true);
}

void SignReward::DobbleReward() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("56"))) {
    showTip();
    return;
  }
  UnityCallSDK::U3dCallSDKAction([this, ref = Ref<SignReward>(this)] {
    if (ref) GetDoubleReward();
  }, "56");
}

void SignReward::GetDoubleReward() {
  if (!validDay(indexDay)) return;
  // Without the toggle the panel is already open from ShowRewardItem; with it, this is the first
  // time it shows.
  if (Toggle* t = isDouble.get(); t && t->isOn()) {
    setActive(rewardPannel, true);
    for (auto& b : btn) setActive(b, false);
  }
  tweens(world()).restart("fly");
  // The text changes only when the coins were stored: day 6 then reads 2000 in place of 1000.
  if (collect(kDoubled[indexDay]))
    if (Text* t = rewardText.get()) t->setText(std::to_string(kDoubled[indexDay]));
}

void SignReward::Resign(int index) {
  if (!validDay(index)) return;
  // Kept apart from indexDay, so a request that never completes leaves the picked day alone.
  signindex = index;
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("57"))) {
    showTip();
    return;
  }
  UnityCallSDK::U3dCallSDKAction([this, ref = Ref<SignReward>(this)] {
    if (ref) ShowResignItem();
  }, "57");
}

void SignReward::ShowResignItem() {
  setActive(rewardPannel, true);
  // From here on a collection pays the resigned day.
  indexDay = signindex;
  UnityCallSDK::U3dCallFireBase("resign_" + std::to_string(signindex), "");
  if (Text* t = rewardText.get()) t->setText(std::to_string(kSingle[indexDay]));
}

}  // namespace valkor
