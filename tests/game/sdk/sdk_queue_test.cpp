// The interstitial queue and the banner widgets.

#include <gtest/gtest.h>

#include "engine/ui_rect.h"
#include "game/sdk/ads_manager.h"
#include "game/sdk/banner_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using test::FakePlugin;
using test::TestWorld;
using Args = std::vector<std::string>;

// Checks what the interstitial queue and the banner panels send to the plug-in, and on which
// frame. A fake plug-in answers the readiness queries and records each call, so the tests compare
// recorded sends instead of anything on screen. The two fixtures build a world, install the
// plug-in in it, add the components and step one frame before a test acts. Queue tests then push
// requests and let run() note the time of each send. Banner tests open and close a panel and read
// the calls and the bridge's state after each step.
struct Queue {
  // Members are initialised in declaration order and the initialisers below use tw, so the world
  // has to stay first.
  TestWorld tw;
  std::shared_ptr<FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  CallAdsMgr* mgr = tw->createObject("Ads")->addComponent<CallAdsMgr>();

  struct Shown {
    std::string id;
    // Real time read after the frame that sent it, so it can be late by up to one frame.
    double at;
  };
  std::vector<Shown> shown;

  Queue() {
    for (const char* id : {"108", "121", "124", "160", "161", "162"}) fake->ready(id);
    tw.stepFrames(1);
  }
  // Reads the real-time clock, so run() also comes to its end in the test that sets timeScale to
  // 0.
  double now() { return tw->time().realtimeSinceStartup; }
  // Steps frames for `seconds` of real time, noting when each interstitial is shown.
  void run(double seconds) {
    double end = now() + seconds;
    // The frame limit ends the loop even if the clock stops moving.
    for (int i = 0; i < 100000 && now() < end; ++i) {
      // The count before the step marks where this frame's sends begin. Clearing the recorded
      // calls during a run would make the index wrong.
      size_t before = fake->sends().size();
      tw.stepFrames(1);
      auto sends = fake->sends();
      for (size_t k = before; k < sends.size(); ++k) shown.push_back({sends[k][0], now()});
    }
  }
};

// The checks allow 1.5 frames, 25 ms, because a wait can only end on a frame boundary.
constexpr double kFrame = 1.0 / 60;

TEST(AdQueue, ARequestPushedWhileAnotherWaitsIsTakenTheFrameAfterItIsServed) {
  Queue q;
  q.tw->time().timeScale = 0;  // a paused game does not hold requests back
  CallAdsMgr::Instance()->AddId(AdsInfo{"161", 2});
  q.tw.stepFrames(1);
  ASSERT_TRUE(q.mgr->hasCurrent);
  // The wait of 2 s counts from here, the frame on which "161" became the current request, not
  // from the push.
  const double taken = q.now();
  CallAdsMgr::Instance()->AddId(AdsInfo{"121", 3});
  // Both waits need 2 + 3 s and a frame, about 5.02 s. The remaining second would reveal an
  // unexpected third send.
  q.run(6);
  ASSERT_EQ(q.shown.size(), 2u);
  EXPECT_EQ(q.shown[0].id, "161");
  EXPECT_NEAR(q.shown[0].at - taken, 2.0, kFrame * 1.5);
  EXPECT_EQ(q.shown[1].id, "121");
  // Taken on the frame after "161" was served, shown 3 s after that.
  EXPECT_NEAR(q.shown[1].at - q.shown[0].at, 3.0 + kFrame, kFrame * 1.5);
}

TEST(AdQueue, RequestsPushedTogetherAreServedNewestFirst) {
  Queue q;
  q.mgr->AddId(AdsInfo{"160", 3});
  q.mgr->stackAdsId.push_back(AdsInfo{"108", 1});  // pushing onto the stack directly is the same
  const double pushed = q.now();
  q.run(6);
  ASSERT_EQ(q.shown.size(), 2u);
  EXPECT_EQ(q.shown[0].id, "108");
  // One frame to take the request plus its 1 s wait gives about 1.017 s. "160" was pushed first
  // but is taken only after this one is served.
  EXPECT_NEAR(q.shown[0].at - pushed, 1.0 + kFrame, kFrame * 1.5);
  EXPECT_EQ(q.shown[1].id, "160");
  EXPECT_NEAR(q.shown[1].at - q.shown[0].at, 3.0 + kFrame, kFrame * 1.5);
}

TEST(AdQueue, ARequestThatIsNotReadyIsDroppedWithoutRetry) {
  Queue q;
  // Replaces the answer the fixture set for "124", so the query finds it not ready.
  q.fake->ready("124", "0");
  CallAdsMgr::Push(AdsInfo{"124", 2});
  q.run(5);
  EXPECT_TRUE(q.shown.empty());
  // A retry within the 5 s would appear as a second query.
  EXPECT_EQ(q.fake->callsTo("U3dCallIOSBackString").size(), 1u);
  EXPECT_FALSE(q.mgr->hasCurrent);
  EXPECT_TRUE(q.mgr->stackAdsId.empty());
}

TEST(AdQueue, TheFirstQueueSurvivesSceneChanges) {
  Queue q;
  auto* later = q.tw->createObject("Ads2")->addComponent<CallAdsMgr>();
  EXPECT_EQ(CallAdsMgr::Instance(), q.mgr);
  // The new scene creates nothing, so an instance found after the load must have been carried over
  // from before.
  q.tw->registerScene("level", [](World&) {});
  q.tw->loadScene("level");
  q.tw.stepFrames(1);
  EXPECT_EQ(CallAdsMgr::Instance(), q.mgr);
  (void)later;
}

// ---- banners ----

struct Panels {
  TestWorld tw;
  std::shared_ptr<FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  BannerManager* top = tw->createObject("TopBanner")->addComponent<BannerManager>();

  // With anchors and pivot at zero, `at` is the lower corner and `size` the extent: the top banner
  // below covers y from 660 to 720, and its button the last 30 units at the upper right.
  Image* picture(SceneObject* parent, vec2 at, vec2 size) {
    SceneObject* o = tw->createObject("Picture", parent);
    auto* r = o->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    r->anchoredPosition = at;
    r->sizeDelta = size;
    return o->addComponent<Image>();
  }
  Panels() {
    fake->ready("126");
    // Both pictures are assigned before the first frame is stepped, so the manager has them when
    // it starts.
    top->banner = picture(nullptr, {0, 660}, {1280, 60});
    top->bannerBtn = picture(nullptr, {1250, 690}, {30, 30});
    tw.stepFrames(1);
  }
};

TEST(Banners, TheTopBannerButtonIsTransparentAndTheFirstManagerWins) {
  Panels p;
  EXPECT_EQ(p.top->bannerBtn->color, Color::white(0));
  auto* other = p.tw->createObject("Other")->addComponent<BannerManager>();
  EXPECT_EQ(BannerManager::Instance(), p.top);
  (void)other;
}

TEST(Banners, PanelsPlaceTheNativeBannerWhileOpen) {
  struct Case {
    bool end;
    const char* stage;
    bool timerAtOnce;  // the end panel restarts the banner timer at once, the other a frame later
  } cases[] = {{false, "Stage_Shop", false}, {true, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end ? "end panel" : "banner panel");
    Panels p;
    // Starts from 0 so that the -1 expected after opening can only come from the panel.
    p.sdk->bannerState = 0;
    SceneObject* panel = p.tw->createObject("Panel");
    // The panel stays inactive until its component has icon and btn, so setActive(true) opens it
    // with the fields filled.
    panel->setActive(false);
    Image* icon = p.picture(panel, {10, 10}, {300, 100});
    Image* btn = p.picture(panel, {280, 80}, {20, 20});
    if (c.end) {
      auto* m = panel->addComponent<BannerAdsManagerEnd>();
      m->icon = icon;
      m->btn = btn;
    } else {
      auto* m = panel->addComponent<BannerAdsManager>();
      m->icon = icon;
      m->btn = btn;
      m->sceneStageName = c.stage;
    }
    p.fake->clearCalls();

    panel->setActive(true);
    EXPECT_EQ(p.sdk->bannerState, -1);
    EXPECT_EQ(btn->color, Color::white(0));
    EXPECT_FALSE(p.top->banner->object().activeSelf());
    auto sends = p.fake->sends();
    // Opening sends exactly two calls, and their order matters: "112" comes before "126", which
    // carries the scene name in its JSON argument. The end panel sends that name empty.
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0], (Args{"112", "strNull", "strNull"}));
    EXPECT_EQ(sends[1][0], "126");
    EXPECT_NE(sends[1][1].find(std::string("\"scene_name\":\"") + c.stage + "\""), std::string::npos);
    EXPECT_EQ(p.sdk->bannerIcon.get(), icon);

    p.fake->clearCalls();
    panel->setActive(false);
    EXPECT_EQ(p.fake->sends(), (std::vector<Args>{{"112", "strNull", "strNull"}}));
    // Read before another frame is stepped, which is what separates the two kinds of panel. One
    // frame later both have 0.
    EXPECT_EQ(p.sdk->bannerState, c.timerAtOnce ? 0 : -1);
    p.tw.stepFrames(1);
    EXPECT_EQ(p.sdk->bannerState, 0);
  }
}

TEST(Banners, ScreenInterstitialButtonsShowOnlyReadyPlacements) {
  struct Case {
    void (AdsManager::*show)();
    const char* id;
  } cases[] = {{&AdsManager::ShowLotteryAds, "118"},
               {&AdsManager::ShowShopAds, "119"},
               {&AdsManager::ShowNameAds, "120"}};
  for (const auto& c : cases) {
    for (const char* answer : {"1", "0", ""}) {
      SCOPED_TRACE(std::string(c.id) + " answering \"" + answer + "\"");
      TestWorld tw;
      auto fake = test::installFakePlugin(tw.world());
      auto* ads = tw->createObject("Ads")->addComponent<AdsManager>();
      fake->ready(c.id, answer);
      (ads->*c.show)();
      // The readiness query is made whatever the answer will be. at(0) throws if there was none,
      // which fails the test instead of reading past the end.
      EXPECT_EQ(fake->callsTo("U3dCallIOSBackString").at(0).args, (Args{c.id, "strNull", "strNull"}));
      // Only the exact answer "1" leads to a show; "0" and an empty answer send nothing.
      EXPECT_EQ(fake->sends().size(), std::string(answer) == "1" ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace valkor
