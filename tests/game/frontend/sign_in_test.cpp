// The two sign-in calendars: the character calendar's day counter, free and early signing and the
// double reward; the coin calendar's week, collection and doubling. Dates come from a fixed clock.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "engine/ui_controls.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "game/core/valkor.h"
#include "game/frontend/sign_on_new.h"
#include "game/frontend/sign_reward.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/refusing_prefs.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using namespace std::chrono;

// Noon UTC leaves twelve hours of slack on either side of the date, so a small time zone offset
// cannot move a test to a neighbouring day.
std::shared_ptr<FixedWallClock> clockAt(int y, unsigned m, unsigned d) {
  sys_days date = std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
  return std::make_shared<FixedWallClock>(system_clock::time_point(date) + hours(12));
}

// Base fixture of both calendars. The members are initialised in the order written, so tw has to
// stay first: the plugin, the bridge and prefs are taken from its world. prefs is a reference
// bound once; a test that swaps the platform's store must read the new store directly and no
// longer use prefs or coin().
struct Calendars {
  test::TestWorld tw;
  std::shared_ptr<test::FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  Prefs& prefs = *platform(tw.world()).prefs;

  // The day after 28 February in a year without a leap day, which the stored dates in the cases
  // below count on.
  Calendars() { setDate(2026, 3, 1); }
  // Replaces the clock object rather than advancing it, so dates may jump by any distance. The
  // tests reopen the calendar afterwards to make the new date count.
  void setDate(int y, unsigned m, unsigned d) { platform(tw.world()).wallClock = clockAt(y, m, d); }
  int coin() { return pref::read(prefs, pref::coin); }
  // Index i in the returned vector is day (or button) i, and the object is named after it, such as
  // "mark3".
  std::vector<Ref<SceneObject>> row(SceneObject* root, const char* name, int n) {
    std::vector<Ref<SceneObject>> v;
    for (int i = 0; i < n; ++i) v.push_back(tw->createObject(name + std::to_string(i), root));
    return v;
  }
  static bool on(const Ref<SceneObject>& o) { return o->activeSelf(); }
  // Delivers the reward of the advertisement just shown.
  void watch(const std::string& id) {
    // The id must be the placement the calendar has just shown. The frame stepped after it comes
    // before the callers look at coins, marks or panels.
    fake->sdkCall(id);
    tw.stepFrames(1);
  }
  // Placement ids taken from the first argument of the recorded plugin calls. Earlier calls stay
  // in the list until clearCalls(), so a test that wants only the later ones has to clear first.
  std::vector<std::string> queried() {
    std::vector<std::string> ids;
    for (auto& c : fake->callsTo("U3dCallIOSBackString")) ids.push_back(c.args.at(0));
    return ids;
  }
};

struct CharacterCalendar : Calendars {
  SceneObject* root = nullptr;
  SignOnNew* sign = nullptr;
  Toggle* isDouble = nullptr;

  // One call stands for one visit. The first builds the screen; later ones switch the same root
  // off and on, so the component keeps its fields while the stored values are looked at again. Set
  // the date and any stored values before calling it.
  SignOnNew* open() {
    if (root) {
      root->setActive(false);
      root->setActive(true);
      return sign;
    }
    // Lives until open() returns, so the component is created and its fields are wired inside one
    // batch. Wiring added later belongs inside this scope too.
    auto batch = tw->batch();
    root = tw->createObject("SignOnNew");
    sign = root->addComponent<SignOnNew>();
    sign->marks = row(root, "mark", 7);
    sign->signBtn = row(root, "sign", 7);
    sign->signExtra = row(root, "extra", 7);
    sign->btn = row(root, "btn", 3);
    sign->rewardPannel = tw->createObject("rewardPannel", root);
    sign->icon = tw->createObject("icon", root)->addComponent<Image>();
    sign->awardPanel = tw->createObject("awardPanel", root);
    sign->awardIcon = tw->createObject("awardIcon", root)->addComponent<Image>();
    sign->okBtn = tw->createObject("okBtn", root);
    sign->SignBtn = tw->createObject("SignBtn", root);
    sign->coins = tw->createObject("coins", root);
    isDouble = tw->createObject("isDouble", root)->addComponent<Toggle>();
    sign->isDouble = isDouble;
    // Sprite names carry the day number, so a check on icon->sprite tells which day's reward is
    // being shown.
    for (int i = 0; i < 7; ++i) sign->sprites.push_back("day" + std::to_string(i));
    return sign;
  }
  // Per day: 'm' signed, 'f' free button, 'a' advertisement button.
  std::string buttons() {
    // The states are tested in the order mark, free, advertisement, and the first active one gives
    // the letter. An 'm' therefore says nothing about whether a button under it is active as well.
    std::string s;
    for (int d = 0; d < 7; ++d)
      s += on(sign->marks[d]) ? 'm' : on(sign->signBtn[d]) ? 'f' : on(sign->signExtra[d]) ? 'a' : '-';
    return s;
  }
};

// The visits fall on 1, 1, 2, 5 and 5 March. Only the moves to the 2nd and to the 5th raise the
// counter, giving 2, and the free days are those with an index up to the counter.
TEST(CharacterCalendar, DayCounterMovesOncePerLaterDate) {
  CharacterCalendar c;
  c.open();
  EXPECT_EQ(c.sign->signCount, 0);
  // Opening is enough to store the date; nothing has been signed yet.
  EXPECT_EQ(pref::read(c.prefs, pref::SignData), "2026-03-01");
  EXPECT_EQ(c.buttons(), "faaaaaa") << "first visit: only day 0 is free";
  c.open();
  EXPECT_EQ(c.buttons(), "faaaaaa") << "the same date again";
  c.setDate(2026, 3, 2);
  c.open();
  c.setDate(2026, 3, 5);  // any later date counts one, however far
  c.open();
  c.open();
  EXPECT_EQ(c.sign->signCount, 2);
  EXPECT_EQ(c.buttons(), "fffaaaa") << "three dates unsigned: days 0-2 free";
  EXPECT_EQ(pref::read(c.prefs, pref::SignData), "2026-03-05");
}

// The visits run from 28 December 2026 to 3 January 2027: d = 3 is 31 December and d = 4 gives 28
// + 4 - 31 = 1 January. A comparison by month or day number alone would see the date go backwards
// there.
TEST(CharacterCalendar, AWeekOfDailyVisitsSignsEveryDayOnce) {
  CharacterCalendar c;
  for (int d = 0; d < 7; ++d) {
    // Across the turn of the year.
    if (28 + d <= 31)
      c.setDate(2026, 12, 28 + d);
    else
      c.setDate(2027, 1, 28 + d - 31);
    c.open();
    ASSERT_EQ(c.sign->signCount, d);
    c.sign->SignOn(d);
  }
  EXPECT_EQ(c.buttons(), "mmmmmmm");
  // The 200 coins are day 0's reward. The other six days give the characters listed below, so the
  // coin total stays where day 0 left it.
  EXPECT_EQ(c.coin(), 200);
  for (int k : {16, 1, 6, 15, 2, 3}) EXPECT_EQ(pref::read(c.prefs, pref::GetCharacterN, k), 1) << k;
  c.setDate(2027, 1, 10);
  c.open();
  EXPECT_EQ(c.buttons(), "mmmmmmm") << "the flags are never cleared";
}

// The clock stands at 1 March with a stored count of 3. Today's date in either form leaves both
// count and text alone, so the compact "20260301" is not rewritten. The day before raises the
// count to 4 and is replaced by the dashed form. Text that is no real date, such as 30 February,
// is replaced too, but the count stays 3.
TEST(CharacterCalendar, StoredDatesInEitherFormOrUnreadable) {
  struct Case {
    const char* stored;
    int count;
    const char* after;
  } cases[] = {{"2026-03-01", 3, "2026-03-01"}, {"20260301", 3, "20260301"}, {"20260228", 4, "2026-03-01"},
               {"2026-02-28", 4, "2026-03-01"}, {"garbage", 3, "2026-03-01"}, {"2026-02-30", 3, "2026-03-01"}};
  for (auto& k : cases) {
    CharacterCalendar c;
    ASSERT_TRUE(pref::write(c.prefs, pref::SignData, k.stored));
    ASSERT_TRUE(pref::write(c.prefs, pref::SignDataCount, 3));
    c.open();
    EXPECT_EQ(c.sign->signCount, k.count) << k.stored << ": an unreadable date counts as never signed";
    EXPECT_EQ(pref::read(c.prefs, pref::SignData), k.after) << k.stored;
  }
  // A corrupt negative count is a first visit's: day 0 free, the later date counted from 0.
  CharacterCalendar c;
  // The count is first raised from -9 to 0 and the later date then adds one, hence 1 and two free
  // days.
  ASSERT_TRUE(pref::write(c.prefs, pref::SignData, "2026-02-28"));
  ASSERT_TRUE(pref::write(c.prefs, pref::SignDataCount, -9));
  c.open();
  EXPECT_EQ(c.sign->signCount, 1);
  EXPECT_EQ(c.buttons(), "ffaaaaa");
}

TEST(CharacterCalendar, FreeSigningGrantsOnceAndQueuesTheInterstitial) {
  CharacterCalendar c;
  c.open()->SignOn(0);
  EXPECT_EQ(c.coin(), 200);
  EXPECT_TRUE(c.sign->rewardPannel->activeSelf());
  EXPECT_EQ(c.sign->icon->sprite, "day0");
  EXPECT_EQ(c.buttons(), "maaaaaa");
  // Signing swaps the first two buttons; ExtraReward swaps them back, as the saturation test
  // checks.
  EXPECT_FALSE(c.sign->btn[0]->activeSelf());
  EXPECT_TRUE(c.sign->btn[1]->activeSelf());

  // A character already owned is not granted again, and its day still counts as signed.
  ASSERT_TRUE(pref::write(c.prefs, pref::GetCharacterN, 16, 1));
  c.setDate(2026, 3, 2);
  c.open()->SignOn(1);
  EXPECT_EQ(pref::read(c.prefs, pref::GetCharacterN, 16), 1);
  EXPECT_EQ(c.coin(), 200);
  EXPECT_EQ(c.buttons(), "mmaaaaa");
  c.sign->SignOn(7);  // no such day
  c.sign->SignOn(-1);
  EXPECT_EQ(c.coin(), 200);
}

// With the toggle on, SignOn pays only through placement 56. A call made before the advertisement
// is ready is dropped, not remembered, so SignOn has to be called again after ready(). The payment
// is then 2 * 200 = 400.
TEST(CharacterCalendar, DoubledDayZeroGives400AndOffersTheNextDay) {
  CharacterCalendar c;
  c.open();
  c.isDouble->setIsOn(true);
  c.sign->SignOn(0);
  EXPECT_EQ(c.coin(), 0) << "not ready: nothing happens";
  c.fake->ready("56");
  c.sign->SignOn(0);
  c.watch("56");
  EXPECT_EQ(c.coin(), 400);
  EXPECT_TRUE(c.sign->awardPanel->activeSelf());
  EXPECT_FALSE(c.sign->okBtn->activeSelf());
  EXPECT_EQ(pref::read(c.prefs, pref::AwardDialog), 1);
  // A tenth of a second past the two-second wait, so frame rounding cannot leave the button
  // hidden.
  c.tw.stepSeconds(2.1);
  EXPECT_TRUE(c.sign->okBtn->activeSelf()) << "the confirm button comes back after 2 s";
  EXPECT_EQ(c.sign->dayId, 0);
}

TEST(CharacterCalendar, EarlySigningAndContinuingStopAtTheLastDay) {
  CharacterCalendar c;
  c.open();
  // The placement is queried even though it is not ready; that first call signs nothing and the
  // second one has to repeat it.
  c.sign->SignOnAds(3);
  EXPECT_EQ(c.queried(), std::vector<std::string>{"85"});
  c.fake->ready("85");
  c.sign->SignOnAds(3);
  c.watch("85");
  EXPECT_EQ(pref::read(c.prefs, pref::GetCharacterN, 6), 1);
  // Signing day 3 early marks that day alone. Days 1 and 2 keep their advertisement buttons, and
  // the day counter is still 0.
  EXPECT_EQ(c.buttons(), "faamaaa");
  EXPECT_TRUE(c.sign->awardPanel->activeSelf());

  // Drops the queries for 85, so the list compared below holds only those made by ContinueSignOn.
  c.fake->clearCalls();
  c.fake->ready("82");
  // Each continuation signs the day after dayId, which the early signing left at 3, so the three
  // rounds give 4, 5 and 6.
  for (int day = 4; day <= 6; ++day) {
    c.sign->ContinueSignOn();
    c.watch("82");
    EXPECT_EQ(c.sign->dayId, day);
  }
  EXPECT_EQ(c.queried(), (std::vector<std::string>{"82", "82", "82"})) << "always placement 82";
  EXPECT_EQ(c.buttons(), "faammmm");
  EXPECT_FALSE(c.sign->awardPanel->activeSelf()) << "reaching day 6 hides the award panel";
  EXPECT_TRUE(c.sign->rewardPannel->activeSelf());
  EXPECT_EQ(c.sign->icon->sprite, "day6");
  c.sign->ContinueSignOn();
  c.watch("82");
  EXPECT_EQ(c.sign->dayId, 6) << "the counter never passes day 6";
  // Looks for the key itself, because a read would not tell a missing flag from one stored as 0.
  EXPECT_FALSE(c.prefs.hasKey("signdays7"));
}

TEST(CharacterCalendar, ExtraRewardAddsCoinsSaturating) {
  CharacterCalendar c;
  c.open();
  // Only 50 coins below the 32-bit limit, so the extra reward has to be clamped instead of
  // wrapping to a negative balance.
  ASSERT_TRUE(pref::write(c.prefs, pref::coin, std::numeric_limits<int32_t>::max() - 50));
  c.fake->ready("56");
  c.sign->ExtraReward();
  c.watch("56");
  EXPECT_EQ(c.coin(), std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(c.sign->btn[0]->activeSelf());
  EXPECT_FALSE(c.sign->btn[1]->activeSelf());
}

struct CoinCalendar : Calendars {
  SceneObject* root = nullptr;
  SignReward* sign = nullptr;
  Toggle* isDouble = nullptr;
  Text* rewardText = nullptr;

  // Same scheme as the character calendar: built once inside a batch, then reopened by switching
  // the root off and on.
  SignReward* open() {
    if (root) {
      root->setActive(false);
      root->setActive(true);
      return sign;
    }
    auto batch = tw->batch();
    root = tw->createObject("SignReward");
    sign = root->addComponent<SignReward>();
    sign->coins = row(root, "coins", 7);
    sign->marks = row(root, "mark", 7);
    sign->signBtn = row(root, "sign", 7);
    sign->resignBtn = row(root, "resign", 7);
    sign->btn = row(root, "btn", 2);
    sign->rewardPannel = tw->createObject("rewardPannel", root);
    rewardText = tw->createObject("rewardText", root)->addComponent<Text>();
    sign->rewardText = rewardText;
    isDouble = tw->createObject("isDouble", root)->addComponent<Toggle>();
    sign->isDouble = isDouble;
    return sign;
  }
  // Per day: 'm' collected mark, 'b' collect button (with coins), 'c' coins only.
  std::string days() {
    std::string s;
    for (int d = 0; d < 7; ++d) {
      // Checked here so that each comparison of days() also proves the resign buttons stay hidden.
      EXPECT_FALSE(on(sign->resignBtn[d]));
      s += on(sign->marks[d]) ? 'm' : on(sign->signBtn[d]) ? 'b' : on(sign->coins[d]) ? 'c' : '-';
    }
    return s;
  }
  // An undoubled collection takes two calls in this order: the first picks the day, and the
  // second, which takes no day, pays for it.
  void collect(int day) {
    sign->ShowRewardItem(day);
    sign->GetSignReward();
  }
};

// CheckLastSign gives -1 when there is no readable date, 1 for a date before today at whatever
// distance, and 0 for today or a later date. A clock set back therefore does not open a new day.
TEST(CoinCalendar, LastSignIsNeverTodayOrLater) {
  CoinCalendar c;
  c.open();
  struct Case {
    const char* stored;
    int expected;
  } cases[] = {{"", -1}, {"junk", -1}, {"20260301", 0}, {"20260228", 1}, {"20250301", 1}, {"20260302", 0}};
  for (auto& k : cases) {
    ASSERT_TRUE(pref::write(c.prefs, pref::lastsign, k.stored));
    EXPECT_EQ(c.sign->CheckLastSign(), k.expected) << k.stored;
  }
}

TEST(CoinCalendar, AWeekOfCollectionsThenANewWeek) {
  CoinCalendar c;
  c.open();
  EXPECT_EQ(c.days(), "bcccccc");
  c.collect(0);
  EXPECT_EQ(c.coin(), 200);
  EXPECT_EQ(c.rewardText->text(), "200");
  c.open();
  EXPECT_EQ(c.days(), "mcccccc") << "reopened the same day: collected, no button";
  c.collect(0);
  EXPECT_EQ(c.coin(), 200) << "a collected day pays once";

  int total = 200;
  // Day d is collected on 1 + d March, ending on the 7th. The expected sum comes from the
  // calendar's own table, so changed amounts need no change here.
  for (int d = 1; d < 7; ++d) {
    c.setDate(2026, 3, 1 + d);
    c.open();
    ASSERT_TRUE(c.on(c.sign->signBtn[d])) << d;
    c.collect(d);
    total += SignReward::kSingle[d];
  }
  EXPECT_EQ(c.coin(), total);
  // The index runs one step past the week: on the 8th it becomes 7, where no day matches, and only
  // the next later date resets it to 0 and clears the seven flags.
  c.setDate(2026, 3, 8);
  c.open();
  EXPECT_EQ(pref::read(c.prefs, pref::signdays), 7);
  EXPECT_EQ(c.days(), "ccccccc") << "index 7: nothing to collect";
  c.setDate(2026, 3, 9);
  c.open();
  EXPECT_EQ(pref::read(c.prefs, pref::signdays), 0);
  for (int d = 0; d < 7; ++d) EXPECT_EQ(pref::read(c.prefs, pref::signdayN, d), 0);
  EXPECT_EQ(c.days(), "bcccccc");
}

TEST(CoinCalendar, ADayNotCollectedDoesNotAdvance) {
  CoinCalendar c;
  c.open();
  c.collect(0);
  c.setDate(2026, 3, 2);
  c.open();
  c.setDate(2026, 3, 4);
  c.open();
  // Two later dates have passed, but the index moved only from 0 to 1, because day 1 was not
  // collected on the 2nd. Day 0 reads 'c' although it was paid: its mark is no longer shown once
  // the index has moved on.
  EXPECT_EQ(c.days(), "cbccccc");
  ASSERT_TRUE(pref::write(c.prefs, pref::signdays, -4));  // out of range in the store
  c.open();
  // The bad index restarts the week at day 0, whose button is back although it was paid earlier.
  EXPECT_EQ(c.days(), "bcccccc");
}

TEST(CoinCalendar, DoublingAndResigningGoThroughAdvertisements) {
  CoinCalendar c;
  auto* tip = c.tw->createObject("tip");
  // Hidden first, so that finding it active later proves the calendar showed it.
  tip->setActive(false);
  Valkor::of(c.tw.world()).tip = tip;
  c.open();
  c.isDouble->setIsOn(true);
  c.sign->ShowRewardItem(0);
  EXPECT_TRUE(tip->activeSelf()) << "not ready: the shared tip";
  EXPECT_EQ(c.coin(), 0);
  c.fake->ready("56");
  // Unlike collect(), the doubled path needs no GetSignReward: the advertisement's reward pays the
  // 400 and stores the date.
  c.sign->ShowRewardItem(0);
  c.watch("56");
  EXPECT_EQ(c.coin(), 400);
  EXPECT_EQ(c.rewardText->text(), "400");
  EXPECT_EQ(pref::read(c.prefs, pref::lastsign), "20260301");

  // Resigning uses its own placement, 57. The first call finds it not ready; after the second, the
  // reward only selects day 3 and shows its 500 coins. GetSignReward then pays them, 400 + 500 =
  // 900.
  c.sign->Resign(3);
  c.fake->ready("57");
  c.sign->Resign(3);
  c.watch("57");
  EXPECT_EQ(c.sign->indexDay, 3);
  EXPECT_EQ(c.rewardText->text(), "500");
  c.sign->GetSignReward();
  EXPECT_EQ(c.coin(), 900);
}

// A day's reward, its mark and (coin calendar) its date are one write: when any of them cannot
// be stored, none is, and the day can be collected on the next visit.
TEST(Calendars, ARewardThatCannotBeStoredLeavesNeitherTheRewardNorItsMark) {
  {
    CoinCalendar c;
    auto store = std::make_shared<test::KeyRefusingPrefs>("lastsign");
    // Swapped in before open(), so the calendar works on this store from its first read. The
    // checks go to store->values(), since c.prefs still refers to the store it replaced.
    platform(c.tw.world()).prefs = store;
    c.open()->ShowRewardItem(0);
    c.sign->GetSignReward();
    EXPECT_EQ(store->writesRefused(), 1);
    EXPECT_EQ(pref::read(store->values(), pref::coin), 0);
    EXPECT_EQ(pref::read(store->values(), pref::signdayN, 0), 0);
  }
  // Refuses once the reward's key and once the mark's key of day 1, so a write that stored either
  // half before the other failed would be caught.
  for (const char* refused : {"GetCharacter16", "signdays1"}) {
    SCOPED_TRACE(refused);
    CharacterCalendar c;
    auto store = std::make_shared<test::KeyRefusingPrefs>(refused);
    platform(c.tw.world()).prefs = store;
    c.open()->SignOn(1);
    EXPECT_EQ(store->writesRefused(), 1);
    EXPECT_EQ(pref::read(store->values(), pref::signdaysN, 1), 0);
    EXPECT_EQ(pref::read(store->values(), pref::GetCharacterN, 16), 0);
    EXPECT_FALSE(c.sign->rewardPannel->activeSelf());
  }
  {
    CharacterCalendar c;
    // Day 0 pays coins instead of a character, so here the coin key is the one to refuse.
    auto store = std::make_shared<test::KeyRefusingPrefs>("coin");
    platform(c.tw.world()).prefs = store;
    c.open()->SignOn(0);
    EXPECT_EQ(pref::read(store->values(), pref::signdaysN, 0), 0);
  }
}

}  // namespace
}  // namespace valkor
