// The SDK bridge against the scripted plug-in: call forms, readiness, the message dispatch, the
// start-up handshakes on real time, state and image callbacks, ShowAds geometry, rewards and
// failures.

#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/ui_rect.h"
#include "platform/base64.h"
#include "platform/services.h"
#include "game/sdk/banner_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using test::FakePlugin;
using test::TestWorld;
using Call = FakePlugin::Call;
using Args = std::vector<std::string>;

// Expected as the first part of each recorded call, and again in the message logged when no
// plug-in is installed.
constexpr const char* kClass = "com.quillmoor.sdk.U3dPlugin";

// A world with a scripted plug-in and one started bridge. The plug-in is declared before the
// bridge because initialisation follows that order. The two counters are for the actions a test
// hangs on the bridge.
struct Bridge {
  TestWorld tw;
  std::shared_ptr<FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  int paid = 0;
  int loading = 0;

  Bridge() { tw.stepFrames(1); }
  // Sending just queues the message; the frame stepped afterwards delivers it, so the effects can
  // be checked as soon as this returns.
  void deliver(std::string operation, std::string arg) {
    fake->send(std::move(operation), std::move(arg));
    tw.stepFrames(1);
  }
  // Real time, which runs on while timeScale is 0. The handshake and banner delays are measured
  // against it.
  double now() { return tw->time().realtimeSinceStartup; }
  // Stops at the first frame at or after t, so it can overshoot by up to a frame; callers leave a
  // margin around each deadline. The cap on steps ends the loop if the clock should stand still.
  void stepUntil(double t) {
    for (int i = 0; i < 100000 && now() < t; ++i) tw.stepFrames(1);
  }
  // Looks through the sends since the record was last cleared, not just the latest one.
  bool sent(const std::string& id) {
    auto ids = fake->sentIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
};

// A picture on a rectangle placed by its bottom-left corner inside `parent` (or the screen).
Image* picture(World& w, vec2 bottomLeft, vec2 size, SceneObject* parent = nullptr,
               std::string sprite = {}) {
  SceneObject* o = w.createObject("Picture", parent);
  auto* r = o->addComponent<RectTransform>();
  // With both anchors and the pivot at zero, anchoredPosition is the distance of the lower left
  // corner from the parent's lower left corner, and sizeDelta is the plain size.
  r->anchorMin = r->anchorMax = {0, 0};
  r->pivot = {0, 0};
  r->anchoredPosition = bottomLeft;
  r->sizeDelta = size;
  auto* img = o->addComponent<Image>();
  img->sprite = std::move(sprite);
  return img;
}

// Most forms fill a missing value with "strNull", while the state query passes empty texts. With
// three values none is passed on: both places hold "strNull", so a caller with more than two loses
// them all.
TEST(SdkBridge, CallFormsFoldTheirValuesIntoTwoArguments) {
  struct Case {
    const char* name;
    std::function<void()> call;
    // Compared as a whole and in order, so an extra, missing or swapped call fails the case.
    std::vector<Call> expected;
  };
  const std::vector<Case> cases = {
      {"send, no values", [] { UnityCallSDK::U3dCallSDK("112", {}); },
       {{kClass, "U3dCallIOS", {"112", "strNull", "strNull"}}}},
      {"send, one value", [] { UnityCallSDK::U3dCallSDK("800", {"800"}); },
       {{kClass, "U3dCallIOS", {"800", "800", "strNull"}}}},
      {"send, two values", [] { UnityCallSDK::U3dCallSDK("126", {"a", "b"}); },
       {{kClass, "U3dCallIOS", {"126", "a", "b"}}}},
      {"send, three values", [] { UnityCallSDK::U3dCallSDK("9", {"a", "b", "c"}); },
       {{kClass, "U3dCallIOS", {"9", "strNull", "strNull"}}}},
      {"query", [] { UnityCallSDK::U3dCallSDKReturnString("58", {}); },
       {{kClass, "U3dCallIOSBackString", {"58", "strNull", "strNull"}}}},
      {"event", [] { UnityCallSDK::U3dCallFireBase("level_begin", "easy"); },
       {{kClass, "getGameProgress", {"level_begin", "easy", "strNull", "strNull", "strNull"}}}},
      {"event with a value", [] { UnityCallSDK::U3dCallFireBase("kill_weapon", "3", {"AK"}); },
       {{kClass, "getGameProgress", {"kill_weapon", "3", "AK", "strNull", "strNull"}}}},
      {"click report", [] { UnityCallSDK::OnlyMsgCallSDK("155", {"155"}); },
       {{kClass, "U3dCallAdListener", {"155", "155", "strNull"}}}},
      {"state query", [] { UnityCallSDK::SendQueryStateID("104", {}); },
       {{kClass, "getAndRe", {"104", "", ""}}}},
      {"id query", [] { UnityCallSDK::U3dCallSDKReturnid("104", {}); },
       {{kClass, "getAndRe", {"104", "strNull", "strNull"}}}},
      {"test status", [] { UnityCallSDK::U3dCallSDKReturnTestStatus("7", {"x"}); },
       {{kClass, "U3dCallSDKBackStatus", {"7", "x", "strNull"}}}},
      {"test report", [] { UnityCallSDK::U3dTestReport("t", {"a", "b"}); },
       {{kClass, "TestReport", {"t", "a", "b"}}}},
      {"advertisement", [] { UnityCallSDK::U3dCallSDKForAD("103"); },
       {{kClass, "U3dCallIOS", {"103", "103", "strNull"}}}},
      {"rewarded", [] { UnityCallSDK::U3dCallSDKAction([] {}, "58"); },
       {{kClass, "U3dCallIOS", {"58", "58", "strNull"}}}},
      {"loading", [] { UnityCallSDK::Loading([] {}); },
       {{kClass, "U3dCallIOS", {"113", "strNull", "strNull"}}}},
      {"image request", [] { UnityCallSDK::SendGetImageID("155", {}); },
       {{kClass, "U3dCallIOS", {"155", "strNull", "strNull"}}}},
      {"interstitial", [] { UnityCallSDK::ShowGeneralInterstitial("105"); },
       {{kClass, "U3dCallIOSBackString", {"105", "strNull", "strNull"}},
        {kClass, "U3dCallIOS", {"105", "strNull", "strNull"}}}},
      {"app config", [] { UnityCallSDK::U3dCallIOSBackAppIdCpId(); },
       {{kClass, "U3dCallIOSBackAppIdCpId", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The calls under test are static and find the bridge through the current world, so one must
    // exist before the call. A new one for each case keeps the records apart.
    Bridge b;
    // The interstitial case queries 105 before it sends, so it is given a ready answer here.
    b.fake->ready("105");
    b.fake->answer("U3dCallIOSBackAppIdCpId", "", "{}");
    // Cleared last, so that nothing from the set-up is compared with the expected calls.
    b.fake->clearCalls();
    c.call();
    EXPECT_EQ(b.fake->calls(), c.expected);
  }
  Bridge b;
  UnityCallSDK::U3dCallSDK("126", {"a", "b"});
  // The logged form joins the id and its values with commas.
  EXPECT_TRUE(b.tw.logged("126,a,b"));
}

// The text before the first comma is compared with "1" as it stands: "1,45" gives "1" and is
// ready, while "11" and " 1" differ from it. Nothing is trimmed and no number is read.
TEST(SdkBridge, APlacementIsReadyOnlyWhenTheFirstFieldIsExactlyOne) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true},   {"1,45", true},  {"1,", true},   {"", false},  {"0", false},
      {"0,1", false}, {"11", false}, {" 1", false}, {"1 ", false}, {"true", false},
  };
  for (auto [answer, ready] : cases) EXPECT_EQ(UnityCallSDK::isReady(answer), ready) << answer;
}

TEST(SdkBridge, DispatchTable) {
  // The defaults describe a code with no effect of its own: nothing paid, the game still paused,
  // the overlay still up, no loading. A row therefore states just what its code changes.
  struct Row {
    std::string label, code;
    int paid = 0;
    double timeScale = 0;
    bool zhezhao = true;
    int loading = 0;
    std::function<void(Bridge&)> arrange = {};
    std::function<void(Bridge&)> check = {};
  };
  // Builds a manager with its banner and button and gives the bridge an icon. The manager is
  // returned so that a row can change the starting state.
  auto topBanner = [](Bridge& b) {
    auto* bm = b.tw->createObject("Banners")->addComponent<BannerManager>();
    bm->banner = picture(b.tw.world(), {0, 0}, {10, 10});
    bm->bannerBtn = picture(b.tw.world(), {0, 0}, {2, 2});
    b.sdk->bannerIcon = picture(b.tw.world(), {0, 0}, {5, 5});
    return bm;
  };
  // The reward rows test the ends of two ranges, 1 to 5 and 51 to 88, and the codes just outside
  // them: 0, 6, 50 and 89. "051" would be 51 as a number, so its refusal shows that the code's
  // spelling matters.
  std::vector<Row> rows = {
      {.label = "150 hides the banners", .code = "150",
       .arrange = [&](Bridge& b) { topBanner(b); },
       .check = [](Bridge& b) {
         // The two are hidden in different ways: the banner's object is made inactive, while the
         // icon has its Image component disabled and its object is not checked.
         EXPECT_FALSE(BannerManager::Instance()->banner->object().activeSelf());
         EXPECT_FALSE(b.sdk->bannerIcon->enabled());
       }},
      {.label = "126 shows the native image", .code = "126",
       .arrange = [&](Bridge& b) { topBanner(b); b.sdk->bannerIcon->setEnabled(false); },
       .check = [](Bridge& b) {
         EXPECT_TRUE(b.sdk->bannerIcon->enabled());
         EXPECT_TRUE(BannerManager::Instance()->banner->object().activeSelf());
       }},
      {.label = "104 shows the top banner", .code = "104",
       .arrange = [&](Bridge& b) { topBanner(b)->setBannerShown(false); },
       .check = [](Bridge&) { EXPECT_TRUE(BannerManager::Instance()->banner->object().activeSelf()); }},
      {.label = "reward 1", .code = "1", .paid = 1},
      {.label = "reward 5", .code = "5", .paid = 1},
      {.label = "reward 51", .code = "51", .paid = 1},
      {.label = "reward 70", .code = "70", .paid = 1},
      {.label = "reward 88", .code = "88", .paid = 1},
      {.label = "not a reward 6", .code = "6"},
      {.label = "not a reward 50", .code = "50"},
      {.label = "not a reward 89", .code = "89"},
      {.label = "not a reward 051", .code = "051"},
      {.label = "not a reward 0", .code = "0"},
      {.label = "151", .code = "151"},
      {.label = "152", .code = "152"},
      {.label = "153", .code = "153"},
      {.label = "105", .code = "105"},
      {.label = "unknown code", .code = "999"},
      {.label = "empty code", .code = ""},
      {.label = "107 clears the overlay", .code = "107", .zhezhao = false},
      {.label = "102, 109 answers 0", .code = "102",
       .arrange = [](Bridge& b) { b.fake->ready("109", "0"); },
       .check = [](Bridge& b) { EXPECT_EQ(b.fake->sends(), (std::vector<Args>{{"109", "109", "strNull"}})); }},
      {.label = "102, 109 answers 1", .code = "102",
       .arrange = [](Bridge& b) { b.fake->ready("109", "1,2"); },
       .check = [](Bridge& b) { EXPECT_EQ(b.fake->sends(), (std::vector<Args>{{"109", "109", "strNull"}})); }},
      {.label = "102, 109 answers 2", .code = "102",
       .arrange = [](Bridge& b) { b.fake->ready("109", "2"); },
       .check = [](Bridge& b) { EXPECT_TRUE(b.fake->sends().empty()); }},
      {.label = "106 resumes the game", .code = "106", .timeScale = 1},
      {.label = "113 runs the loading action", .code = "113", .loading = 1},
      {.label = "115 after a revive advertisement", .code = "115",
       .arrange = [](Bridge& b) {
         // isDead chooses the branch for code 115. When set, the flag is cleared, the tip is
         // hidden and the game stays paused; when not set, the other 115 row expects the time
         // scale to return to 1.
         UnityCallSDK::shared().isDead = true;
         UnityCallSDK::shared().loadADTip = b.tw->createObject("loadADTip");
       },
       .check = [](Bridge&) {
         EXPECT_FALSE(UnityCallSDK::shared().isDead);
         EXPECT_FALSE(UnityCallSDK::shared().loadADTip->activeSelf());
       }},
      {.label = "115 after a pause advertisement", .code = "115", .timeScale = 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Bridge b;
    // Pause, silence and the overlay are the state while an advertisement runs. Starting from
    // there makes each thing a code restores visible as a change.
    b.tw->time().timeScale = 0;
    audio(b.tw.world()).masterVolume = 0;
    b.sdk->zhezhao = true;
    // _closeUI is the pending reward, which a reward code runs.
    b.sdk->_closeUI = [&b] { ++b.paid; };
    b.sdk->LoadingAction = [&b] { ++b.loading; };
    if (row.arrange) row.arrange(b);
    // Cleared after arrange, so that the checks on sends see just what the code under test caused.
    b.fake->clearCalls();

    b.deliver("SDKCallU3D", row.code);

    // The sound returns for whatever code arrives, even an unknown or empty one, so a strange
    // answer cannot leave the game mute.
    EXPECT_EQ(audio(b.tw.world()).masterVolume, 1.f);
    EXPECT_TRUE(b.tw.logged("收到返回信息>>>>>>>>>>" + row.code));
    EXPECT_EQ(b.paid, row.paid);
    // Paying uses up the pending action. A code that is not a reward must leave it in place for
    // the one still to come.
    EXPECT_EQ(bool(b.sdk->_closeUI), row.paid == 0);
    EXPECT_EQ(b.tw->time().timeScale, row.timeScale);
    EXPECT_EQ(b.sdk->zhezhao, row.zhezhao);
    EXPECT_EQ(b.loading, row.loading);
    if (row.check) row.check(b);
  }
}

// The steps after the first answer are timed from the frame that handles 801: 500 is sent after
// one second, 103 after three, and the menu loads after five. Each is checked 0.05 seconds before
// and after its deadline.
TEST(SdkBridge, Handshake801RunsOnRealTimeWhileTheGameIsPausedAndOnlyOnce) {
  Bridge b;
  b.tw->registerScene("mainmenu", [](World& w) { w.createObject("MenuMarker"); });
  // The first field turns the icon refresh on and the second is its period, hence adicontimer 45
  // below.
  b.fake->ready("155", "1,45");
  // The handshake also asks 600, and with this answer isvivo must end up set.
  b.fake->ready("600", "9488");
  b.tw->time().timeScale = 0;
  const double gameTime = b.tw->time().time;
  // Both messages wait in the queue and are handled in the same frame, so the guard against a
  // second handshake has to take effect at once, not with the delayed steps.
  b.fake->sdkCall("801");
  b.fake->sdkCall("801");
  b.tw.stepFrames(1);
  const double t0 = b.now();

  EXPECT_EQ(b.fake->sentIds(), (Args{"904"}));
  // Two queries, for 155 and 600. A second handshake in that frame would have doubled them.
  EXPECT_EQ(b.fake->callsTo("U3dCallIOSBackString").size(), 2u);
  EXPECT_TRUE(b.sdk->adiconbool);
  EXPECT_EQ(b.sdk->adicontimer, 45);
  EXPECT_TRUE(b.sdk->isvivo);
  EXPECT_TRUE(UnityCallSDK::shared().finishInitialize);
  EXPECT_TRUE(UnityCallSDK::shared().alreadyLoad);
  // 0 means the banner timer has been started; after 802 the field is still -1.
  EXPECT_EQ(b.sdk->bannerState, 0);

  b.stepUntil(t0 + 0.95);
  EXPECT_FALSE(b.sent("500"));
  b.stepUntil(t0 + 1.05);
  EXPECT_TRUE(b.sent("500"));
  b.stepUntil(t0 + 2.95);
  EXPECT_FALSE(b.sent("103"));
  b.stepUntil(t0 + 3.05);
  EXPECT_EQ(b.fake->sends().back(), (Args{"103", "103", "strNull"}));
  b.stepUntil(t0 + 4.95);
  EXPECT_EQ(b.tw->find("MenuMarker"), nullptr);
  b.stepUntil(t0 + 5.05);
  EXPECT_EQ(b.tw->activeScene(), "mainmenu");
  EXPECT_NE(b.tw->find("MenuMarker"), nullptr);
  EXPECT_NE(UnityCallSDK::Instance(), nullptr) << "the bridge survives the scene change";
  // An exact comparison is right here, because with a time scale of 0 nothing may be added to the
  // game clock.
  EXPECT_EQ(b.tw->time().time, gameTime) << "the game stayed paused";

  auto ids = b.fake->sentIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "904"), 1);
  // A different handshake code is refused as well, so the guard is shared by 801 and 802.
  b.deliver("SDKCallU3D", "802");
  EXPECT_EQ(b.fake->sentIds().size(), ids.size()) << "a later handshake does nothing";
}

// The shorter handshake still sends 904 at once and 500 after a second, but it loads the menu
// after two seconds and does not set finishInitialize.
TEST(SdkBridge, Handshake802StartsNoBannerTimerAndLoadsTheMenuAfterTwoSeconds) {
  Bridge b;
  b.tw->registerScene("mainmenu", [](World& w) { w.createObject("MenuMarker"); });
  b.tw->time().timeScale = 0;
  b.deliver("SDKCallU3D", "802");
  const double t0 = b.now();
  EXPECT_EQ(b.fake->sentIds(), (Args{"904"}));
  // The first query is for 600, so unlike 801 this one does not begin by asking for the icon's
  // readiness.
  EXPECT_EQ(b.fake->callsTo("U3dCallIOSBackString").at(0).args, (Args{"600", "600", "strNull"}));
  EXPECT_TRUE(UnityCallSDK::shared().alreadyLoad);
  EXPECT_FALSE(UnityCallSDK::shared().finishInitialize);
  EXPECT_EQ(b.sdk->bannerState, -1);
  b.stepUntil(t0 + 1.05);
  EXPECT_TRUE(b.sent("500"));
  b.stepUntil(t0 + 1.95);
  EXPECT_EQ(b.tw->find("MenuMarker"), nullptr);
  b.stepUntil(t0 + 2.05);
  EXPECT_NE(b.tw->find("MenuMarker"), nullptr);
  // The banner timer asks through getAndRe, so an empty record shows that it did not run during
  // those two seconds.
  EXPECT_TRUE(b.fake->callsTo("getAndRe").empty());
}

// A period that is missing, not a number, zero, negative or too large falls back to 30, and a
// space before the number is allowed. When the first field is not 1 the period is not looked at.
TEST(SdkBridge, TheIconRefreshPeriodOfTheStartUpAnswer) {
  struct Case {
    const char* answer;
    bool on;
    int period;
  } cases[] = {
      {"1,0", true, 30}, {"1,45", true, 45}, {"1, 60", true, 60}, {"1", true, 30},
      {"1,abc", true, 30}, {"1,-5", true, 30}, {"1,99999999999", true, 30},
      {"0", false, 0}, {"0,45", false, 0}, {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Bridge b;
    b.fake->ready("155", c.answer);
    b.deliver("SDKCallU3D", "801");
    EXPECT_EQ(b.sdk->adiconbool, c.on);
    if (c.on) {
      EXPECT_EQ(b.sdk->adicontimer, c.period);
    }
    // The start-up goes on whatever 155 answers; a refused icon must not hold it up.
    EXPECT_TRUE(UnityCallSDK::shared().alreadyLoad);
  }
}

TEST(SdkBridge, StateAndImageCallbacksAreReplacedPerId) {
  Bridge b;
  int first = 0, second = 0;
  Data got;
  UnityCallSDK::SendQueryStateID("104", [&](const Data&) { ++first; });
  // A second request under the same id replaces the stored callback, so just the later one gets
  // the answer.
  UnityCallSDK::SendQueryStateID("104", [&](const Data& d) { ++second; got = d; });
  const std::string answer =
      R"({"id":"104","state":"3","timeInterval":"9","totalClickTime":"1","act":"x"})";
  b.deliver("ThreadGetState", answer);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(got.state, "3");
  EXPECT_EQ(got.act, "x");
  // Answering removed the callback. The same answer again finds none, so it is logged as an error
  // and nothing runs.
  b.deliver("ThreadGetState", answer);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(b.tw.logged("异步查询状态 出错"));

  int img1 = 0, img2 = 0;
  std::string bytes, title, message, rpb;
  UnityCallSDK::SendGetImageID("155", [&](auto&, auto&, auto&, auto&) { ++img1; });
  UnityCallSDK::SendGetImageID("155", [&](const std::vector<uint8_t>& bs, const std::string& t,
                                          const std::string& m, const std::string& r) {
    ++img2;
    bytes.assign(bs.begin(), bs.end());
    title = t;
    message = m;
    rpb = r;
  });
  // Covers the clean-up of an image message: the id, title and message lose the white space around
  // them, the picture is decoded from base64, and a percentage sent as a number arrives as the
  // text "40".
  b.deliver("GetImageBytes", R"({"id":" 155 ","title":" Hi ","message":"m\n","image":")" +
                                 base64Encode(std::string_view("PNGDATA")) + R"(","adRPB":40})");
  EXPECT_EQ(img1, 0);
  EXPECT_EQ(img2, 1);
  EXPECT_EQ(bytes, "PNGDATA");
  EXPECT_EQ(title, "Hi");
  EXPECT_EQ(message, "m");
  EXPECT_EQ(rpb, "40");
  b.tw.clearLog();
  // No request was made for 160, so the message has no receiver and ends in the log.
  b.deliver("GetImageBytes", R"({"id":"160","image":""})");
  EXPECT_TRUE(b.tw.logged("接收广告图片出错"));
}

TEST(SdkBridge, MalformedMessagesAreLoggedAndStoredCallbacksStay) {
  Bridge b;
  int state = 0, image = 0;
  UnityCallSDK::SendQueryStateID("126", [&](const Data&) { ++state; });
  UnityCallSDK::SendGetImageID("155", [&](auto&, auto&, auto&, auto&) { ++image; });
  // Empty text, plain words, a root that is not an object, an id of the wrong type, a cut-off
  // object and a byte that is not valid UTF-8. None of them may throw out of the frame or use up a
  // callback.
  for (const char* bad : {"", "not json", "[]", R"({"id": true})", R"({"id": "126")",
                          "{\"id\": \"\xff\"}"}) {
    // Cleared for each input, so that the line found belongs to this input and not to the one
    // before.
    b.tw.clearLog();
    b.deliver("ThreadGetState", bad);
    EXPECT_TRUE(b.tw.logged("error: ")) << bad;
    b.deliver("GetImageBytes", bad);
    EXPECT_TRUE(b.tw.logged("接收广告图片出错")) << bad;
  }
  // Here the id does match a stored request and the picture alone is unreadable, so decoding must
  // succeed before the callback is removed.
  b.deliver("GetImageBytes", R"({"id":"155","image":"not*base64"})");
  b.tw->postMessage("UnityCallSDK", "SDKCallU3D", 58);  // not a string
  b.tw.stepFrames(1);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(image, 0);

  // Both callbacks are still stored after the bad messages, and the first good answer reaches each
  // of them.
  b.deliver("ThreadGetState", R"({"id":"126","state":"1"})");
  b.deliver("GetImageBytes", R"({"id":"155","image":"UE5H"})");
  EXPECT_EQ(state, 1);
  EXPECT_EQ(image, 1);
}

// Canvas positions count up from the bottom and the plug-in's count down from the top, so y is the
// screen height less the rectangle's top edge. Fractions are cut off, not rounded.
TEST(SdkBridge, ShowAdsSendsTheRectangleMeasuredFromTheTopLeftInWholePixels) {
  struct Case {
    const char* name;
    std::function<Image*(World&)> icon;
    std::string info;
  };
  // In the first case the top edge is at 50.2 + 120.6 = 170.8, so y is 720 - 170.8 = 549.2, sent
  // as 549. The width 300.9 is sent as 300.
  const std::vector<Case> cases = {
      {"on the screen, fractions truncated",
       [](World& w) { return picture(w, {100.7f, 50.2f}, {300.9f, 120.6f}); },
       R"({"width":300,"height":120,"x":100,"y":549,"scene_name":"Stage_End_Game"})"},
      {"top-right corner of a full-screen panel",
       [](World& w) {
         SceneObject* panel = w.createObject("Panel");
         auto* pr = panel->addComponent<RectTransform>();
         pr->anchorMin = {0, 0};
         pr->anchorMax = {1, 1};
         pr->sizeDelta = {0, 0};
         SceneObject* o = w.createObject("Icon", panel);
         auto* r = o->addComponent<RectTransform>();
         r->anchorMin = r->anchorMax = r->pivot = {1, 1};
         // The right edge lies at 1280 - 10 = 1270, so x is 1270 - 200 = 1070, and y is the 10
         // left above the icon.
         r->anchoredPosition = {-10, -10};
         r->sizeDelta = {200, 100};
         return o->addComponent<Image>();
       },
       R"({"width":200,"height":100,"x":1070,"y":10,"scene_name":"Stage_End_Game"})"},
      {"inside a panel scaled by half",
       [](World& w) {
         SceneObject* panel = w.createObject("Panel");
         auto* pr = panel->addComponent<RectTransform>();
         pr->anchorMin = {0, 0};
         pr->anchorMax = {1, 1};
         pr->sizeDelta = {0, 0};
         // The panel shrinks about its centre, so it spans 320 to 960 across and starts 180 below
         // the top. The offset of 10 becomes 5 and the size 100 by 50, which gives x = 960 - 5 -
         // 100 = 855 and y = 180 + 5 = 185.
         panel->transform.localScale = {0.5f, 0.5f, 1};
         SceneObject* o = w.createObject("Icon", panel);
         auto* r = o->addComponent<RectTransform>();
         r->anchorMin = r->anchorMax = r->pivot = {1, 1};
         r->anchoredPosition = {-10, -10};
         r->sizeDelta = {200, 100};
         return o->addComponent<Image>();
       },
       R"({"width":100,"height":50,"x":855,"y":185,"scene_name":"Stage_End_Game"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bridge b;
    // The expected numbers hold for this size alone. A panel stretched over the screen takes its
    // size from it too.
    canvasScreen(b.tw.world()) = {1280, 720};
    b.fake->ready("126");
    Image* icon = c.icon(b.tw.world());
    // The button is measured the same way: its y is 720 - 150 - 20 = 550, and its width of 20.5 is
    // cut to 20.
    Image* btn = picture(b.tw.world(), {380, 150}, {20.5f, 20}, nullptr, "close_btn");
    b.fake->clearCalls();
    UnityCallSDK::ShowAds("126", icon, btn, "Stage_End_Game");
    EXPECT_EQ(b.fake->callsTo("U3dCallIOSBackString").at(0).args, (Args{"126", "126", "strNull"}));
    EXPECT_EQ(b.fake->sends(),
              (std::vector<Args>{{"126", c.info,
                                  R"({"btn_width":20,"btn_height":20,"btn_x":380,"btn_y":550,)"
                                  R"("btn_alpha":1.0,"btn_name":"close_btn","btn_isscale":false})"}}));
    EXPECT_EQ(b.sdk->bannerIcon.get(), icon);
  }

  Bridge b;
  Image* icon = picture(b.tw.world(), {0, 0}, {64, 32});
  b.fake->ready("104", "0");
  UnityCallSDK::ShowAds("104", icon, nullptr, "Stage_Top_Banner");
  EXPECT_TRUE(b.fake->sends().empty()) << "not ready: nothing is placed";
  // The icon is remembered even when nothing is placed.
  EXPECT_EQ(b.sdk->bannerIcon.get(), icon);
  b.fake->ready("104", "1");
  UnityCallSDK::ShowAds("104", icon, nullptr, "Stage_Top_Banner");
  ASSERT_EQ(b.fake->sends().size(), 1u);
  EXPECT_EQ(b.fake->sends()[0][2], "") << "no button: an empty second argument";

  b.fake->clearCalls();
  // This object was given no RectTransform, so there is nothing to measure. The call ends before
  // the readiness query, and the icon remembered earlier is dropped.
  auto* bare = b.tw->createObject("Bare")->addComponent<Image>();
  UnityCallSDK::ShowAds("126", bare, nullptr, "");
  EXPECT_TRUE(b.fake->calls().empty());
  EXPECT_EQ(b.sdk->bannerIcon.get(), nullptr);
}

TEST(SdkBridge, ARewardIsPaidOncePerShow) {
  Bridge b;
  int paid = 0;
  UnityCallSDK::U3dCallSDKAction([&] { ++paid; }, "58");
  EXPECT_EQ(audio(b.tw.world()).masterVolume, 0.f) << "muted while the advertisement runs";
  // Two answers to one show can arrive in the same frame. The first takes the action away, so the
  // second finds nothing to pay.
  b.fake->sdkCall("58");
  b.fake->sdkCall("58");
  b.tw.stepFrames(1);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(audio(b.tw.world()).masterVolume, 1.f);
  b.deliver("SDKCallU3D", "3");
  EXPECT_EQ(paid, 1) << "a stray reward pays nothing";

  // A reward that shows the next rewarded advertisement keeps that one's reward pending.
  UnityCallSDK::U3dCallSDKAction(
      [&] {
        ++paid;
        // The bridge has to remove the running action before it calls it. If it cleared the slot
        // afterwards, it would wipe out the one stored here, and the later 59 would pay nothing.
        UnityCallSDK::U3dCallSDKAction([&] { paid += 10; }, "59");
      },
      "58");
  b.deliver("SDKCallU3D", "58");
  EXPECT_EQ(paid, 2);
  b.deliver("SDKCallU3D", "59");
  EXPECT_EQ(paid, 12);

  UnityCallSDK::U3dAction([&] { paid += 100; });
  // The three sends are the two shows of 58 and the one of 59.
  EXPECT_TRUE(b.fake->sends().size() == 3u) << "U3dAction sends nothing";
  // The action was stored without an id, and a plain 1 pays it: the code has to be a reward code,
  // not the id of a particular show.
  b.deliver("SDKCallU3D", "1");
  EXPECT_EQ(paid, 112);
}

TEST(SdkBridge, FailingCallsAreCaughtAndQueriesAnswerNotReady) {
  Bridge b;
  // Without the failure this query would be answered as ready, so the empty text below comes from
  // the caught error.
  b.fake->ready("58");
  b.fake->failCalls();
  UnityCallSDK::U3dCallSDK("112", {});
  EXPECT_TRUE(b.tw.logged("not find func"));
  EXPECT_EQ(UnityCallSDK::U3dCallSDKReturnString("58", {}), "");

  int ran = 0;
  // The callback is stored even though sending fails, so an answer that still arrives finds its
  // receiver.
  UnityCallSDK::SendQueryStateID("104", [&](const Data&) { ++ran; });
  EXPECT_TRUE(b.tw.logged("发送查询状态id 出错"));
  b.deliver("ThreadGetState", R"({"id":"104","state":"1"})");
  EXPECT_EQ(ran, 1) << "the stored callback stays for a later answer";

  std::string config = UnityCallSDK::U3dCallIOSBackAppIdCpId();
  // The ordered parser keeps the keys as they stand in the text, so the comparison below checks
  // their order as well as their names.
  auto j = nlohmann::ordered_json::parse(config);
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"CPID", "APPID", "OAID"}));
  auto parsed = parseRecord<AppConfig>(config);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->CPID.size(), 4u);
  EXPECT_EQ(parsed->OAID.size(), 16u);

  b.tw.clearLog();
  // A missing plug-in takes another path than a failing call and logs its own message, but a query
  // still has to come out as not ready.
  platform(b.tw.world()).plugin = nullptr;
  UnityCallSDK::U3dCallSDK("112", {});
  EXPECT_TRUE(b.tw.logged("not find java classcom.quillmoor.sdk.U3dPlugin"));
  EXPECT_FALSE(UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("58", {})));
  // The fallback is asked for twice and must be equal both times, so it may not change between
  // calls.
  EXPECT_EQ(UnityCallSDK::U3dCallIOSBackAppIdCpId(), UnityCallSDK::fallbackAppConfig());
}

// Of an id longer than four characters the last four stay readable: "12345678" becomes "****5678".
// One of four or fewer is masked whole, since its ending would give it away. The game's name is
// not an id and stays as it is.
TEST(SdkBridge, AdvertisingIdsAreMaskedInLogLines) {
  AppConfig c;
  c.OAID = "abcdef0123456789";
  c.CPID = "12345678";
  c.APPID = "1234";
  c.GAMENAME = "Valkor";
  std::string line = forLog(c);
  EXPECT_NE(line.find("****6789"), std::string::npos);
  EXPECT_EQ(line.find("abcdef"), std::string::npos);
  EXPECT_NE(line.find("\"CPID\":\"****5678\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"APPID\":\"****\""), std::string::npos) << line;
  EXPECT_NE(line.find("Valkor"), std::string::npos);
  EXPECT_EQ(maskId("abc"), "****");
}

TEST(SdkBridge, BannerTimerQueriesUntilAnswerThenEveryPeriod) {
  struct Case {
    const char* state;
    bool menu;  // a "MainMenuCanvas" is in the scene
    // For the match rows just the number of sends is compared with this list, and their JSON is
    // checked in part further down. The menu rows are compared in full.
    std::vector<Args> sends;
  };
  const std::vector<Case> cases = {
      {"1", false, {{"104", "info", "btn"}}},
      {"3", false, {{"104", "info", "btn"}}},
      {"0", false, {}},
      {"2", false, {}},
      {"1", true, {{"126", "strNull", "strNull"}}},
      {"3", true, {{"126", "strNull", "strNull"}}},
      {"0", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + (c.menu ? " in the menu" : " in a match"));
    Bridge b;
    b.fake->ready("104");
    auto* bm = b.tw->createObject("Banners")->addComponent<BannerManager>();
    bm->banner = picture(b.tw.world(), {0, 660}, {1280, 60});
    bm->bannerBtn = picture(b.tw.world(), {1250, 690}, {30, 30}, nullptr, "x");
    if (c.menu) b.tw->createObject("MainMenuCanvas");
    // Starts the timer by hand, as the 801 handshake would, but without its sends and its scene
    // change.
    b.sdk->bannerState = 0;
    b.sdk->lastInterval = b.now();
    b.tw.stepFrames(3);
    // The scene decides the placement: 126 when the menu canvas exists, 104 otherwise.
    const char* id = c.menu ? "126" : "104";
    auto queries = b.fake->callsTo("getAndRe");
    // Until an answer arrives no period applies, so three frames make three queries.
    ASSERT_EQ(queries.size(), 3u) << "every frame until the first answer";
    EXPECT_EQ(queries[0].args, (Args{id, "", ""}));

    b.fake->clearCalls();
    // States 1 and 3 show the banner, and 0 and 2 do not. The answer also brings the period as
    // text, and it is taken even when nothing is shown.
    b.deliver("ThreadGetState", std::string(R"({"id":")") + id + R"(","state":")" + c.state +
                                    R"(","timeInterval":"10"})");
    auto sends = b.fake->sends();
    ASSERT_EQ(sends.size(), c.sends.size());
    if (!sends.empty() && !c.menu) {
      EXPECT_EQ(sends[0][0], "104");
      EXPECT_NE(sends[0][1].find("\"scene_name\":\"Stage_Top_Banner\""), std::string::npos);
      EXPECT_NE(sends[0][2].find("\"btn_name\":\"x\""), std::string::npos);
    } else if (!sends.empty()) {
      EXPECT_EQ(sends, c.sends);
    }
    EXPECT_EQ(b.sdk->updateInterval, 10.0);
    b.fake->clearCalls();
    // Taken after the answer was handled, so the next query is due ten seconds from here; the
    // checks leave 0.1 seconds on either side.
    double answered = b.now();
    b.stepUntil(answered + 9.9);
    EXPECT_TRUE(b.fake->callsTo("getAndRe").empty());
    b.stepUntil(answered + 10.1);
    EXPECT_EQ(b.fake->callsTo("getAndRe").size(), 1u) << "the next refresh after the period";
  }

  Bridge b;
  b.sdk->bannerState = 0;
  b.sdk->updateInterval = 4;
  // A period that is not a number is logged, and the one in use stays, so a bad answer cannot stop
  // the timer or speed it up.
  b.sdk->Banner(Data{"126", "0", "soon", "", ""});
  EXPECT_EQ(b.sdk->updateInterval, 4.0);
  EXPECT_TRUE(b.tw.logged("timeInterval"));
}

TEST(SdkBridge, OneBridgePerWorldNamedForItsMessagesAndKeptAcrossScenes) {
  Bridge b;
  // The object was created as "Bridge" and the component renamed it. The plug-in addresses its
  // messages by object name, so they would not arrive under another one.
  EXPECT_EQ(b.sdk->object().name, "UnityCallSDK");
  // The first bridge stays the instance from the start; the second one's object is gone after the
  // next frame.
  auto* second = b.tw->createObject("Copy")->addComponent<UnityCallSDK>();
  EXPECT_EQ(UnityCallSDK::Instance(), b.sdk);
  b.tw.stepFrames(1);
  EXPECT_EQ(b.tw->find("Copy"), nullptr);
  (void)second;
  b.tw->registerScene("level", [](World& w) { w.createObject("Level"); });
  b.tw->loadScene("level");
  b.tw.stepFrames(1);
  EXPECT_EQ(UnityCallSDK::Instance(), b.sdk);
  // Sent after the scene change, to show that the surviving bridge still receives messages and was
  // not merely kept in memory.
  b.deliver("GetCompanyName", "Example Studio");
  EXPECT_EQ(b.sdk->companyName, "Example Studio");
}

}  // namespace
}  // namespace valkor
