/*
 * Runs the seven-day character calendar on top of the stored preferences. Showing the panel moves
 * the day counter on, then draws each day from its signed flag and that counter. A day can be
 * signed free, doubled or through an advertisement; these paths pay through grant, which stores
 * reward and flag before anything on screen changes. Check has to come after a successful grant,
 * because it draws from the stored flags. dayId carries the day from one advertisement to the
 * next, so that ContinueSignOn knows which day follows.
 */
#include "game/frontend/sign_on_new.h"

#include <algorithm>
#include <limits>

#include "engine/tween.h"
#include "platform/dates.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {

// The lists may be shorter than the week, so a missing entry is skipped. A negative index becomes
// a huge size_t and is skipped too.
void showAt(const std::vector<Ref<SceneObject>>& v, size_t i, bool on) {
  if (i < v.size()) setActive(v[i], on);
}
bool validDay(int index) { return index >= 0 && index < SignOnNew::kDays; }

}  // namespace

void SignOnNew::GetData() {
  Prefs& p = *platform(world()).prefs;
  CalendarDate today = dateOf(platform(world()).wallClock->localNow());
  std::optional<CalendarDate> stored = parseShortDate(pref::read(p, pref::SignData));
  if (!stored) {
    // A first visit stores the date and leaves the count alone: at count 0 only day 0 is free. An
    // unreadable date takes this path too and keeps the count it finds.
    if (auto s = pref::write(p, pref::SignData, shortDate(today)); !s)
      world().log().error("SignData not stored: " + s.reason);
  } else if (!(*stored == today)) {
    // The date first: a count stored without its date would be counted again on the next visit.
    if (auto s = pref::write(p, pref::SignData, shortDate(today)); !s) {
      // The count is left as it was; the next visit still finds the old date and tries again.
      world().log().error("SignData not stored: " + s.reason);
    } else {
      // One visit adds one, however many dates were missed: a date stored on the 3rd and a visit
      // on the 9th turn a count of 2 into 3.
      int32_t n = std::max<int32_t>(0, pref::read(p, pref::SignDataCount));
      // At the largest value the count stays put, since adding 1 would overflow a signed integer.
      if (n < std::numeric_limits<int32_t>::max())
        if (auto w = pref::write(p, pref::SignDataCount, n + 1); !w)
          world().log().error("SignDataCount not stored: " + w.reason);
    }
  }
  // A corrupt negative count reads as a first visit's.
  signCount = std::max<int32_t>(0, pref::read(p, pref::SignDataCount));
}

void SignOnNew::Check() {
  GetData();
  Prefs& p = *platform(world()).prefs;
  for (int d = 0; d < kDays; ++d) {
    // With signCount 2 and only day 0 signed, day 0 shows its mark, days 1 and 2 show signBtn, and
    // days 3 to 6 show signExtra.
    bool signedDay = pref::read(p, pref::signdaysN, d) == 1;
    showAt(marks, d, signedDay);
    showAt(signBtn, d, !signedDay && d <= signCount);
    showAt(signExtra, d, !signedDay && d > signCount);
  }
}

void SignOnNew::onEnable() {
  Prefs& p = *platform(world()).prefs;
  if (auto s = pref::countEvent(p, pref::ShowSignCount,
                                [](const std::string& v) { UnityCallSDK::U3dCallFireBase("Stage_ShowSignIn_Count", v); });
      !s)
    world().log().error("ShowSignCount not stored: " + s.reason);
  // Undoes what an earlier visit left behind: the signing paths switch these groups and panels and
  // do not restore them.
  for (auto& b : btn) setActive(b, true);
  setActive(rewardPannel, false);
  setActive(awardPanel, false);
  Check();
  for (auto& l : ligths)
    if (Component* c = l.get()) c->setEnabled(true);
}

void SignOnNew::onDisable() {
  Prefs& p = *platform(world()).prefs;
  if (auto s = pref::countEvent(p, pref::HideSignCount,
                                [](const std::string& v) { UnityCallSDK::U3dCallFireBase("Stage_HideSignIn_Count", v); });
      !s)
    world().log().error("HideSignCount not stored: " + s.reason);
}

void SignOnNew::updateHome() {
  if (Cions* c = home.get() ? home.get() : Cions::Instance(world())) c->Init();
}

void SignOnNew::showRewardPanel(int index) {
  setActive(rewardPannel, true);
  // A list without a picture for this day leaves the former picture in place.
  if (Image* i = icon.get(); i && static_cast<size_t>(index) < sprites.size()) i->sprite = sprites[index];
  CallAdsMgr::Push({"160", 3});
}

void SignOnNew::Award(int index, bool quiet) { grant(index, quiet, 0, false); }

// The day's reward (coins on day 0, else its character unless owned) with `extraCoins` and, with
// `withFlag`, the day's signed flag, all in one write: a day is never marked without its reward
// nor paid without its mark. False when it could not be stored (nothing was).
bool SignOnNew::grant(int index, bool quiet, int extraCoins, bool withFlag) {
  // Must come before the table lookup below, which has entries for days 0 to 6 only.
  if (!validDay(index)) return false;
  Prefs& p = *platform(world()).prefs;
  std::vector<PrefChange> along;
  if (withFlag) along.push_back(pref::change(pref::signdaysN, index, 1));
  // Doubled day 0 gives 200 + 200 = 400 coins; doubled day 3 gives 200 coins and character 6.
  int coins = extraCoins + (index == 0 ? kDayZeroCoins : 0);
  // Day 0 is ruled out first, so its -1 is never used as a character number. An owned character is
  // not replaced by coins.
  if (index != 0 && pref::read(p, pref::GetCharacterN, kCharacters[index]) == 0)
    along.push_back(pref::change(pref::GetCharacterN, kCharacters[index], 1));
  // Both branches carry the flag and the character in the same call as the coins, if there are
  // any.
  WriteStatus st = coins > 0 ? pref::addCoins(p, coins, along).status : p.setMany(along);
  if (!st) {
    world().log().error("sign-in not stored: " + st.reason);
    return false;
  }
  if (coins > 0) updateHome();
  if (!quiet) showRewardPanel(index);
  return true;
}

void SignOnNew::SignOn(int index) {
  if (!validDay(index)) return;
  // With the toggle on, nothing is signed here: the day is granted in the callback, and stays open
  // if the advertisement is not ready.
  if (Toggle* t = isDouble.get(); t && t->isOn()) {
    if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("56")))
      UnityCallSDK::U3dCallSDKAction([this, ref = Ref<SignOnNew>(this), index] {
        // The component may be gone by the time this runs, so ref is tested before a member is
        // touched.
        if (ref) doubleSignOn(index);
      }, "56");
    return;
  }
  if (!grant(index, false, 0, true)) return;
  Check();
  showAt(btn, 0, false);
  showAt(btn, 1, true);
  showAt(btn, 2, true);
  if (index != 0) setActive(coins, false);
}

void SignOnNew::showAwardPanel(int index) {
  setActive(awardPanel, true);
  if (auto s = pref::countEvent(*platform(world()).prefs, pref::AwardDialog,
                                [](const std::string& v) { UnityCallSDK::U3dCallFireBase("Stage_ShowaAcquisition_Count", v); });
      !s)
    world().log().error("AwardDialog not stored: " + s.reason);
  setActive(okBtn, false);
  // The button was hidden just above and comes back after 2 seconds of real time, so a changed
  // time scale does not hold it back.
  startRoutine(showOkLater());
  CallAdsMgr::Push({"160", 3});
  if (Image* i = awardIcon.get(); i && static_cast<size_t>(index) < sprites.size()) i->sprite = sprites[index];
  setActive(SignBtn, true);
  setActive(coins, false);
}

Routine SignOnNew::showOkLater() {
  co_await realSeconds(2);
  setActive(okBtn, true);
}

void SignOnNew::doubleSignOn(int index) {
  dayId = index;
  // Quiet, because the choice between the two panels is made below, once the day is stored.
  if (!grant(index, true, kDayZeroCoins, true)) return;
  Check();
  showAt(btn, 0, true);
  showAt(btn, 1, false);
  showAt(btn, 2, false);
  // The last day is tested first, so no flag is read for a day 7. The award panel appears only
  // while the following day is still unsigned.
  if (index != kDays - 1 && pref::read(*platform(world()).prefs, pref::signdaysN, index + 1) != 1) {
    showAwardPanel(index);
  } else {
    showRewardPanel(index);
    setActive(coins, false);
  }
  updateHome();
}

void SignOnNew::SignOnAds(int index) {
  if (!validDay(index)) return;
  // Each day has its own advertisement id: day 0 uses "82" and day 6 uses "88".
  std::string id = std::to_string(index + 82);
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(id))) return;
  UnityCallSDK::U3dCallSDKAction([this, ref = Ref<SignOnNew>(this), index] {
    if (!ref) return;
    if (!grant(index, true, 0, true)) return;
    Check();
    setActive(coins, false);
    dayId = index;
    // The same choice as in doubleSignOn with the test turned round; day 6 again stops the flag
    // lookup.
    if (index == kDays - 1 || pref::read(*platform(world()).prefs, pref::signdaysN, index + 1) == 1)
      showRewardPanel(index);
    else
      showAwardPanel(index);
  }, id);
}

void SignOnNew::ContinueSignOn() {
  if (dayId >= kDays - 1) return;  // the counter never passes the last day
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("82"))) return;
  UnityCallSDK::U3dCallSDKAction([this, ref = Ref<SignOnNew>(this)] {
    // Tested again because dayId can change between the request and this callback.
    if (!ref || dayId >= kDays - 1 || dayId < 0) return;
    int day = dayId + 1;
    if (!grant(day, false, 0, true)) return;
    // Moves on only after the grant was stored, so after a failure the next attempt is for the
    // same day.
    dayId = day;
    Check();
    showAt(btn, 0, false);
    showAt(btn, 1, true);
    showAt(btn, 2, true);
    if (dayId == kDays - 1) {
      setActive(awardPanel, false);
      showRewardPanel(dayId);
    } else {
      setActive(awardPanel, false);
      setActive(coins, false);
      setActive(SignBtn, true);
    }
  }, "82");
}

void SignOnNew::ExtraReward() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("56"))) return;
  UnityCallSDK::U3dCallSDKAction([this, ref = Ref<SignOnNew>(this)] {
    if (!ref) return;
    setActive(coins, false);
    tweens(world()).restart("fly");
    // These 200 coins belong to no day: no flag is set and dayId stays as it is.
    auto b = pref::addCoins(*platform(world()).prefs, kDayZeroCoins);
    if (!b.status) world().log().error("coins not stored: " + b.status.reason);
    showAt(btn, 0, true);
    showAt(btn, 1, false);
    showAt(btn, 2, false);
    updateHome();
  }, "56");
}

}  // namespace valkor
