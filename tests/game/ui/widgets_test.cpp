/*
 * Checks small interface components one at a time, each in a world of its own that is stepped by
 * hand. The value bar, the distance text and the fade are set up, stepped, and judged by the size,
 * scale or drawing that results. The tips and the kill feed are timed by counting frames at sixty
 * a second, with a few frames' margin on either side of the limit. The pop-up and the skin list
 * are mostly plain calls whose results are checked directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/immediate_ui.h"
#include "game/frontend/fade_component.h"
#include "game/frontend/style_manager.h"
#include "game/ui/destroy_tips.h"
#include "game/ui/kill_feed_popup.h"
#include "game/ui/pause_holds.h"
#include "game/ui/pop_up_info.h"
#include "game/ui/text_3d.h"
#include "game/ui/value_bar.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The height of 20 is shared by background and fill, which lets the bar test show that only the
// width is changed.
RectTransform* rectOf(World& w, const char* name, float width, SceneObject* parent = nullptr) {
  auto* r = w.createObject(name, parent)->addComponent<RectTransform>();
  r->sizeDelta = {width, 20};
  return r;
}

TEST(ValueBar, TheBarIsTheBackgroundsShareAndAMaximumOfZeroChangesNothing) {
  test::TestWorld tw;
  auto* bar = tw->createObject("bar")->addComponent<ValueBar>();
  bar->BarBG = rectOf(tw.world(), "bg", 200);
  bar->Bar = rectOf(tw.world(), "fill", 200);
  bar->ValueText = tw->createObject("text")->addComponent<Text>();
  struct Row {
    float value, max;
    std::string custom;
    float width;
    std::string text;
  };
  // The width is value / max of the background's 200: 30 / 100 gives 60, and 12.5 / 50 gives 50.
  // The rows run in order on one bar, so the last two expect the 50 left by the third. Their text
  // still follows the value, and a custom text replaces the number.
  const Row rows[] = {
      {30, 100, "", 60, "30"},
      {100, 100, "", 200, "100"},
      {12.5f, 50, "full soon", 50, "full soon"},
      {40, 0, "", 50, "40"},   // no maximum: the bar keeps its last width
      {40, -5, "", 50, "40"},  // nor a negative one
  };
  for (const Row& r : rows) {
    bar->Value = r.value;
    bar->ValueMax = r.max;
    bar->CustomText = r.custom;
    tw.stepFrames(1);
    EXPECT_FLOAT_EQ(bar->Bar->size().x, r.width) << r.value << "/" << r.max;
    EXPECT_FLOAT_EQ(bar->Bar->size().y, 20) << "height unchanged";
    EXPECT_EQ(bar->ValueText->text(), r.text);
  }
  // The last row left a maximum of -5, and -1 is the answer for a maximum that gives no share.
  EXPECT_EQ(bar->fraction(), -1);
}

TEST(Text3D, FacesAwayFromTheCameraAndVanishesBeyondItsDistance) {
  test::TestWorld tw;
  SceneObject* tag = tw->createObject("tag");
  auto* t = tag->addComponent<Text3D>();
  tag->addComponent<Text>();
  t->text = tag->getComponent<Text>();
  t->SetText("苏友");
  EXPECT_EQ(tag->getComponent<Text>()->text(), "苏友");
  // The limit lies between the two distances tried, 3001 and 2999. Hiding is done by a scale of 0
  // and not by deactivating the object, so the component keeps running and can bring the text back
  // when the camera is near again.
  tag->transform.setPosition({0, 0, 3001});
  tw.stepFrames(1);
  EXPECT_EQ(tag->transform.localScale.x, 1) << "no camera renders: left as it is";
  RenderingCamera::of(tw.world()) = {true, {0, 0, 0}};
  tw.stepFrames(1);
  EXPECT_EQ(tag->transform.localScale.x, 0);
  tag->transform.setPosition({0, 0, 2999});
  tw.stepFrames(1);
  EXPECT_EQ(tag->transform.localScale.x, 1);
  // The camera sits at the origin and the text at z 2999, so away from the camera is +z.
  vec3 f = tag->transform.forward();
  EXPECT_NEAR(f.z, 1, 1e-4) << "its front points away from the camera";
}

TEST(DestroyTips, HidesTwoGameSecondsAfterShowingAndWaitsOutAPause) {
  test::TestWorld tw;
  SceneObject* tip = tw->createObject("tip");
  tip->addComponent<DestroyTips>();
  tw.stepFrames(60);
  pauseHold(tw.world(), "menu");
  tw.stepSeconds(5);
  EXPECT_TRUE(tip->activeSelf()) << "the delay stands still while paused";
  pauseRelease(tw.world(), "menu");
  // The 60 frames before the pause count: 60 + 55 is 115, just short of the 120 that make two
  // seconds, and ten more pass it. The five paused seconds add nothing.
  tw.stepFrames(55);
  EXPECT_TRUE(tip->activeSelf());
  tw.stepFrames(10);
  EXPECT_FALSE(tip->activeSelf());
  // Showing the tip again starts the count from zero: it is still there after 119 frames and gone
  // after 122.
  tip->setActive(true);
  tw.stepFrames(119);
  EXPECT_TRUE(tip->activeSelf()) << "each showing counts again";
  tw.stepFrames(3);
  EXPECT_FALSE(tip->activeSelf());
}

TEST(PopUpInfo, RunsOneCallbackThenForgetsBothAndHides) {
  test::TestWorld tw;
  SceneObject* holder = tw->createObject("Popup");
  auto* popup = holder->addComponent<Popup>();
  auto* info = tw->createObject("info")->addComponent<PopUpInfo>();
  // The pop-up is never assigned by the test; this frame gives the component its chance to look it
  // up.
  tw.stepFrames(1);
  ASSERT_EQ(info->popup.get(), popup) << "found in the scene";
  std::vector<std::string> ran;
  for (bool confirm : {true, false}) {
    // The previous pass hid the holder, so it is shown again before the second button is tried.
    holder->setActive(true);
    popup->callBack1Tmp = [&] { ran.push_back("ok"); };
    popup->callBack2Tmp = [&] { ran.push_back("cancel"); };
    confirm ? info->Ok() : info->Close();
    EXPECT_FALSE(popup->callBack1Tmp);
    EXPECT_FALSE(popup->callBack2Tmp);
    EXPECT_FALSE(holder->activeSelf());
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"ok", "cancel"}));
  // Both callbacks were cleared by the last press, so this call must cope with an empty one.
  info->Ok();  // nothing pending: nothing runs
  EXPECT_EQ(ran.size(), 2u);
}

TEST(KillFeedPopup, TellsTheKillAndHidesThreeSecondsLater) {
  test::TestWorld tw;
  auto* p = tw->createObject("feed")->addComponent<KillFeedPopup>();
  SceneObject* frame = tw->createObject("Frame");
  frame->setActive(false);
  p->Frame = frame;
  p->KillCount = tw->createObject("count")->addComponent<Text>();
  p->KillDetail = tw->createObject("detail")->addComponent<Text>();
  // The first name is the one killed and the second the killer, the reverse of the order in which
  // the detail text shows them.
  p->Kill("元香", "苏友", 3, "Eliminate");
  EXPECT_EQ(p->KillCount->text(), "Kill 3");
  EXPECT_EQ(p->KillDetail->text(), "苏友 Eliminate 元香");
  EXPECT_TRUE(frame->activeSelf());
  // Three seconds are 180 frames: the frame still shows after 178 and is hidden after 181.
  tw.stepFrames(178);
  EXPECT_TRUE(frame->activeSelf());
  tw.stepFrames(3);
  EXPECT_FALSE(frame->activeSelf());
}

TEST(FadeComponent, FadesOutAndStopsDrawingAtOneHundredth) {
  test::TestWorld tw;
  auto* f = tw->createObject("fade")->addComponent<FadeComponent>();
  f->BG = "black";
  tw.stepFrames(1);
  EXPECT_TRUE(gui(tw.world()).drawn(tw.world()).empty()) << "starts at its own opacity, 0";
  f->Fade(1, 0);
  EXPECT_EQ(f->Delay, 1);
  int drawnFrames = 0;
  float lastAlpha = 1;
  // Ten seconds is only an upper bound; the loop normally ends at the first frame in which the
  // texture is no longer drawn. If the fade never finished, the check of the final opacity below
  // would fail.
  for (int i = 0; i < 60 * 10; ++i) {
    tw.stepFrames(1);
    const GuiElement* e = gui(tw.world()).find(tw.world(), GuiElement::Kind::Texture, "black");
    if (!e) break;
    ++drawnFrames;
    EXPECT_EQ(e->depth, 1);
    EXPECT_GT(e->color.a, 0.01f);
    lastAlpha = e->color.a;
  }
  EXPECT_GT(drawnFrames, 60) << "an exponential ease, not a cut";
  EXPECT_LE(f->Alpha, 0.01f);
  EXPECT_GT(lastAlpha, 0.01f);
  // The texture was drawn at depth 1, and the depth is shared by the world's drawing, so leaving
  // it changed would affect whatever is drawn next.
  EXPECT_EQ(gui(tw.world()).depth, 0) << "the depth is set back";
}

TEST(StyleManager, ANegativeIndexIsTheFirstSkinAndPastTheEndIsNone) {
  StyleManager s;
  // With no skins at all even index 0 gives null, so the clamping of negative indices does not
  // promise a result.
  EXPECT_EQ(s.GetSkin(0), nullptr);
  s.Skins = {"plain", "dark"};
  struct Row {
    int i;
    const char* skin;
  };
  // Only the low side is clamped: -3 becomes 0, while 2, one past the last of two skins, gives
  // null.
  for (Row r : {Row{-3, "plain"}, Row{0, "plain"}, Row{1, "dark"}, Row{2, nullptr}, Row{99, nullptr}}) {
    const std::string* got = s.GetSkin(r.i);
    if (!r.skin)
      EXPECT_EQ(got, nullptr) << r.i;
    else
      EXPECT_EQ(got ? *got : "", r.skin) << r.i;
  }
}

}  // namespace
}  // namespace valkor
