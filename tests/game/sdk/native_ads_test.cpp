// Native advertisement widgets: the icon's request, picture, full-screen draw, refresh timer and
// clicks; the info panel's delayed start.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui_rect.h"
#include "game/content/content.h"
#include "game/session/session.h"
#include "platform/base64.h"
#include "game/sdk/get_ad_icon.h"
#include "game/sdk/get_ad_info.h"
#include "game/sdk/sdk_records.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/http_server.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Members are initialised in the order they are declared, so the plug-in is installed in the world
// before the bridge component is created. The constructor then builds the widget with its four
// parts, but no frame runs until start(), which leaves a test time to change the answers.
struct Icon {
  test::TestWorld tw;
  std::shared_ptr<test::FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  GetADIcon* icon = nullptr;
  SceneObject *normal = nullptr, *logo = nullptr, *fullScreen = nullptr;
  Image* picture = nullptr;

  // The readiness text is what the plug-in answers for placement 155. The refresh flag and period
  // go straight into the bridge's fields, so these tests need no start-up handshake.
  explicit Icon(const char* readiness = "1", bool refresh = false, int period = 30) {
    fake->ready("155", readiness);
    sdk->adiconbool = refresh;
    sdk->adicontimer = period;
    // The batch stays open to the end of the constructor, so the widget's references are set
    // before it closes.
    auto batch = tw->batch();
    SceneObject* root = tw->createObject("Icon");
    normal = tw->createObject("normal", root);
    logo = tw->createObject("logo", root);
    fullScreen = tw->createObject("fullScreen", root);
    picture = tw->createObject("picture", root)->addComponent<Image>();
    icon = root->addComponent<GetADIcon>();
    icon->normal = normal;
    icon->logo = logo;
    icon->fullScreen = fullScreen;
    icon->_image_only = picture;
  }
  void start() { tw.stepFrames(1); }
  int requests() {
    auto ids = fake->sentIds();
    return static_cast<int>(std::count(ids.begin(), ids.end(), "155"));
  }
  // The id is padded with spaces on purpose: it must still find the request made for "155". The
  // message is queued, and the frame stepped here handles it.
  void deliver(const std::vector<uint8_t>& png, const std::string& rpb) {
    ImageMessage m{" 155 ", "title", "message", base64Encode(std::span(png.data(), png.size())), rpb};
    fake->send("GetImageBytes", toJsonText(m));
    tw.stepFrames(1);
  }
};

TEST(NativeAds, IconAsksForItsPictureWhenReadyAndHidesWhenNot) {
  {
    Icon i("1,30");
    i.start();
    EXPECT_EQ(i.requests(), 1);
    EXPECT_EQ(i.fake->sends().back(), (std::vector<std::string>{"155", "strNull", "strNull"}));
    EXPECT_TRUE(i.tw.logged("zn原生icon广告状态：1"));
  }
  // Just the first field counts, so "2,1" is as much a refusal as "0" or an empty answer.
  for (const char* answer : {"0", "", "2,1"}) {
    Icon i(answer);
    i.start();
    EXPECT_EQ(i.requests(), 0) << answer;
    for (SceneObject* o : {i.normal, i.logo, i.fullScreen, &i.picture->object()})
      EXPECT_FALSE(o->activeSelf()) << answer << " " << o->name;
  }
}

TEST(NativeAds, PictureShowsOverThreeFramesWithItsFrameAndLogo) {
  Icon i;
  i.start();
  // Switched off first, so that the last check proves the logo was turned on by the display steps
  // and was not merely left on.
  i.logo->setActive(false);
  i.deliver(test::pngBytes(20, 10), "0");
  EXPECT_TRUE(i.normal->activeSelf());
  EXPECT_TRUE(i.picture->object().activeSelf());
  EXPECT_FALSE(i.fullScreen->activeSelf());
  EXPECT_TRUE(i.icon->isCanClick);
  // deliver() already ran the first frame; these two complete the three after which the picture
  // and logo are checked.
  i.tw.stepFrames(2);
  ASSERT_TRUE(i.picture->picture);
  EXPECT_EQ(i.picture->picture->texture->width, 20);
  EXPECT_EQ(i.picture->picture->pivot, (vec2{0.5f, 0.5f}));
  EXPECT_TRUE(i.logo->activeSelf());
}

// The draw is a whole number from 0 to 100, and the layer shows when it is below RPB. With 37 that
// is 37 of 101 values, and with 100 a draw of exactly 100 still hides it.
TEST(NativeAds, FullScreenLayerShowsWhenTheDrawIsBelowThePercentage) {
  struct Case {
    const char* rpb;
    int percent;
  } cases[] = {{"0", 0}, {"100", 100}, {"37", 37}, {"abc", 0}, {"-5", -5}, {"", 0}, {"50%", 0}};
  for (auto& c : cases) {
    Icon i;
    i.start();
    int shown = 0, expected = 0, hundreds = 0;
    std::vector<uint8_t> png = test::pngBytes(2, 2);
    for (int k = 0; k < 2000; ++k) {
      // A copy of the world's generator foretells the widget's next draw without using it up. This
      // holds as long as ShowImage makes one draw over the same range; another draw in between
      // would put the two out of step.
      Random probe = i.tw->random();
      int r = probe.range(0, 101);
      hundreds += r == 100;
      expected += r < c.percent;
      i.icon->ShowImage(png, c.rpb);
      shown += i.fullScreen->activeSelf();
    }
    // Text that is not wholly a number, such as "50%", counts as 0, whereas "-5" is kept as it is
    // and simply never exceeds a draw.
    EXPECT_EQ(i.icon->RPB, c.percent) << c.rpb;
    EXPECT_EQ(shown, expected) << c.rpb;
    if (c.percent <= 0) {
      EXPECT_EQ(shown, 0) << c.rpb;
    }
    if (c.percent == 100) {
      // Without at least one draw of 100 the next check could not tell "below" from "at or below".
      EXPECT_GT(hundreds, 0);
      EXPECT_EQ(shown, 2000 - hundreds);  // every draw but exactly 100
    }
  }
}

TEST(NativeAds, UnusablePicturesHideEverythingAndRefuseClicks) {
  auto huge = test::pngBytes(1, 1);
  // A PNG header stores the width in bytes 16 to 19, highest byte first. Setting byte 18 turns 00
  // 00 00 01 into 00 00 20 01, which is 8193.
  huge[18] = 0x20;  // the header now claims a width of 8193 pixels and more
  std::string html = "<html/>";
  for (const auto& bytes : {std::vector<uint8_t>{}, huge, std::vector<uint8_t>(html.begin(), html.end())}) {
    Icon i;
    i.start();
    // A good picture comes first, so that the hiding and the lost click are real changes and not
    // the starting state.
    i.deliver(test::pngBytes(4, 4), "100");
    ASSERT_TRUE(i.icon->isCanClick);
    i.icon->ShowImage(bytes, "100");
    for (SceneObject* o : {i.normal, i.logo, i.fullScreen, &i.picture->object()})
      EXPECT_FALSE(o->activeSelf()) << bytes.size() << " " << o->name;
    EXPECT_FALSE(i.icon->isCanClick);
    i.fake->clearCalls();
    i.icon->BtnClick();
    EXPECT_TRUE(i.fake->callsTo("U3dCallAdListener").empty());
    EXPECT_FALSE(i.normal->activeSelf());
  }
}

TEST(NativeAds, ClickReportsToThePluginAndClosesTheFullScreenLayer) {
  Icon i;
  i.start();
  i.deliver(test::pngBytes(4, 4), "100");
  // Set by hand because even a percentage of 100 leaves the layer hidden on a draw of 100.
  i.fullScreen->setActive(true);
  i.icon->BtnClick();
  auto clicks = i.fake->callsTo("U3dCallAdListener");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].args, (std::vector<std::string>{"155", "155", "strNull"}));
  EXPECT_TRUE(i.normal->activeSelf());
  EXPECT_FALSE(i.fullScreen->activeSelf());
  EXPECT_TRUE(i.icon->isCanClick);
  // Not ready at the click: no report, the layer still closes.
  i.fake->ready("155", "0");
  i.fullScreen->setActive(true);
  i.icon->BtnClick();
  // The record was not cleared, so a count of 1 means the second click added nothing.
  EXPECT_EQ(i.fake->callsTo("U3dCallAdListener").size(), 1u);
  EXPECT_FALSE(i.fullScreen->activeSelf());
}

TEST(NativeAds, RefreshRunsOnGameTimeAndStandsStillWhilePaused) {
  Icon i("1", true, 30);
  i.start();
  EXPECT_EQ(i.requests(), 1);
  // 29.9 seconds fall short of the period and 0.2 more pass it. The 120 paused seconds would hold
  // four periods, yet add no request, and the count goes on once the time scale is back at 1.
  i.tw.stepSeconds(29.9);
  EXPECT_EQ(i.requests(), 1);
  i.tw.stepSeconds(0.2);
  EXPECT_EQ(i.requests(), 2);
  i.tw->time().timeScale = 0;
  i.tw.stepSeconds(120);
  EXPECT_EQ(i.requests(), 2);
  i.tw->time().timeScale = 1;
  i.tw.stepSeconds(30.1);
  EXPECT_EQ(i.requests(), 3);
}

TEST(NativeAds, WithoutRefreshOrWithoutAPeriodOnlyTheFirstPictureIsAsked) {
  // A period of zero or less switches the refresh off, even with the flag on, and must not lead to
  // a request in each frame.
  for (auto [refresh, period] : {std::pair{false, 30}, std::pair{true, 0}, std::pair{true, -4}}) {
    Icon i("1", refresh, period);
    i.start();
    i.tw.stepSeconds(200);
    EXPECT_EQ(i.requests(), 1) << refresh << " " << period;
  }
}

TEST(NativeAds, InfoPanelHidesItsContentAndStartsTheGameOnlyFor113) {
  for (const char* id : {"113", "114"}) {
    test::TestWorld tw;
    // Held by pointer so that it can be closed in mid-function, once the fields are set.
    auto batch = std::make_unique<World::Batch>(tw.world());
    SceneObject* root = tw->createObject("Info");
    SceneObject* parts[7];
    for (auto*& p : parts) p = tw->createObject("part", root);
    auto* info = root->addComponent<GetADInfo>();
    info->id = id;
    info->logo = parts[0];
    info->fullScreen = parts[1];
    info->_image_only = parts[2];
    info->_image_icon = parts[3];
    info->_ADsTitle = parts[4];
    info->_ADsMessage = parts[5];
    info->normal = parts[6];
    batch.reset();
    // No frame has been stepped since the batch closed, so the panel must hide its content as it
    // is shown. The seventh part, normal, stays visible.
    for (int k = 0; k < 6; ++k) EXPECT_FALSE(parts[k]->activeSelf());
    EXPECT_TRUE(parts[6]->activeSelf());
    // The two steps bracket a delay of two seconds. The log text shows that a start was tried,
    // which must not happen for 114.
    tw.stepSeconds(1.9);
    EXPECT_FALSE(tw.logged("no lobby exists"));
    tw.stepSeconds(0.2);
    EXPECT_EQ(tw.logged("no lobby exists"), std::string(id) == "113") << id;
  }
}

TEST(NativeAds, TheInfoPanelAsksTheNetworkServiceAndOutsideAHostedLobbyNothingStarts) {
  SessionOptions o;
  o.plugin = std::make_shared<test::FakePlugin>();
  o.headlessPlayer = false;
  Session session(content::minimal(), o);
  World& w = session.world();
  std::vector<std::string> lines;
  {
    WorldScope s(w);
    w.log().subscribe([&lines](LogLevel, std::string_view t) { lines.emplace_back(t); });
  }
  session.enterMenu();
  WorldScope s(w);
  w.stepFrames(3);
  ASSERT_EQ(w.activeScene(), "mainmenu");
  {
    World::Batch batch(w);  // the id is set before the panel is shown
    w.createObject("Info")->addComponent<GetADInfo>()->id = "113";
  }
  // Enough frames to outlast the panel's delay. In a full session the attempt ends in a log line,
  // and the scene must stay the menu.
  w.stepFrames(130);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GetADInfo: the lobby is not hosted here or not ready; nothing started"),
            lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(w.activeScene(), "mainmenu");
}

}  // namespace
}  // namespace valkor
