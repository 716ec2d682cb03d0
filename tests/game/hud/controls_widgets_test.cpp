/*
 * Injected touches, direct handler calls and stepped time drive the joystick, the button pad and
 * the delayed close button in a bare test world. Joystick input takes effect when a frame runs, so
 * each touch change is followed by a step before the result is read. The joystick cases share a
 * fixture whose pointers stay null until make is called; the other cases build their own world.
 */
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/ui_rect.h"
#include "game/hud/button_pad.h"
#include "game/hud/dealy_btn.h"
#include "game/hud/my_joystick.h"
#include "game/ui/joystick_events.h"
#include "support/test_world.h"

namespace valkor {
namespace {

struct Stick : ::testing::Test {
  test::TestWorld w;
  MyJoystick* stick = nullptr;
  RectTransform* bg = nullptr;
  RectTransform* knob = nullptr;
  // With both anchors at {0, 0}, the position 200, 200 is the stick's centre in touch coordinates.
  // At size 200 the half width is 100, so a touch at x 250 reads (250 - 200) / 100 = 0.5.
  void make(vec2 size, bool touch = false) {
    SceneObject* o = w->createObject("Stick");
    bg = o->addComponent<RectTransform>();
    bg->anchorMin = bg->anchorMax = {0, 0};
    bg->anchoredPosition = {200, 200};
    bg->sizeDelta = size;
    stick = touch ? o->addComponent<TouchJoystick>() : o->addComponent<MyJoystick>();
    stick->bgImg = o->addComponent<Image>();
    SceneObject* k = w->createObject("Knob", o);
    knob = k->addComponent<RectTransform>();
    stick->knobImg = k->addComponent<Image>();
  }
};

TEST_F(Stick, ACornerDragIsNormalisedToLengthOneAndReleaseOnlyResetsTheKnob) {
  make({200, 200});
  Input& in = Input::of(w.world());
  in.touchBegin(1, {200, 200});
  w.stepFrames(1);
  EXPECT_TRUE(stick->isPress);
  in.touchMove(1, {250, 200});  // half way to the right edge
  w.stepFrames(1);
  EXPECT_NEAR(stick->input().x, 0.5f, 1e-5f);
  EXPECT_NEAR(knob->anchoredPosition.x, 0.5f * 200 / 2.5f, 1e-4f);
  // The raw offset is (2, 2), longer than one, so it is scaled down to about 0.707 on both axes.
  in.touchMove(1, {400, 400});  // the top-right corner and beyond
  w.stepFrames(1);
  EXPECT_NEAR(stick->input().magnitude(), 1, 1e-5f);
  EXPECT_NEAR(stick->input().x, stick->input().y, 1e-5f);
  in.touchEnd(1);
  w.stepFrames(1);
  EXPECT_FALSE(stick->isPress);
  EXPECT_EQ(knob->anchoredPosition, (vec2{}));
  EXPECT_NEAR(stick->input().magnitude(), 1, 1e-5f) << "the value stays after release";
}

TEST_F(Stick, ABackgroundWithoutAreaLeavesTheValueUnchanged) {
  make({200, 200});
  Input& in = Input::of(w.world());
  in.touchBegin(1, {260, 200});
  w.stepFrames(1);
  vec2 before = stick->input();
  // With a usable width this move would read (-0.5, -0.5), so an unchanged value shows that the
  // step was skipped.
  bg->sizeDelta = {0, 200};
  in.touchMove(1, {150, 150});
  w.stepFrames(1);
  EXPECT_EQ(stick->input(), before);
}

TEST_F(Stick, TheTouchJoystickReportsMovesWhileHeldAndTheEndOnce) {
  make({200, 200}, true);
  std::vector<vec2> moves;
  int ends = 0;
  JoystickEvents& ev = JoystickEvents::of(w.world());
  ev.move.add([&](vec2 v) { moves.push_back(v); });
  ev.moveEnd.add([&] { ++ends; });
  Input& in = Input::of(w.world());
  in.touchBegin(1, {200, 300});
  // The finger rests, yet each held frame reports once: three frames, three moves.
  w.stepFrames(3);
  EXPECT_EQ(moves.size(), 3u);
  EXPECT_NEAR(moves.back().y, 1, 1e-5f);
  in.touchEnd(1);
  w.stepFrames(3);
  EXPECT_EQ(moves.size(), 3u);
  EXPECT_EQ(ends, 1);
}

TEST(ButtonPad, PressedLastsToTheEndOfItsFrameHeldToThePointerUpAndEnableButtonSwitchesAChild) {
  test::TestWorld w;
  SceneObject* o = w->createObject("Pad");
  auto* pad = o->addComponent<ButtonPad>();
  for (int i = 0; i < 8; ++i) w->createObject("B", o);
  pad->Button3_OnPinterDown();
  EXPECT_TRUE(pad->Button3Pressed());
  EXPECT_TRUE(pad->Button3Held());
  pad->Button3_OnPinterDown();  // a second down while a reset is pending: both clear the same flag
  w.stepFrames(1);
  EXPECT_FALSE(pad->Button3Pressed());
  EXPECT_TRUE(pad->Button3Held());
  pad->Button3_OnPointerUp();
  EXPECT_FALSE(pad->Button3Held());
  // Buttons count from 1 and children from 0: button 1 is child 0, and 0 and 9 fall outside the
  // eight.
  EXPECT_FALSE(pad->pressed(0));
  EXPECT_FALSE(pad->held(9));
  pad->EnableButton(1, false);
  EXPECT_FALSE(o->transform.child(0)->object().activeSelf());
  pad->EnableButton(9, false);  // no such child: nothing
}

TEST(DealyBtn, TheCloseButtonShowsAfterOneRealSecondAlsoWhilePaused) {
  test::TestWorld w;
  SceneObject* close = w->createObject("Close");
  SceneObject* o = w->createObject("Dialog");
  // Kept inactive until closedBtn is set, because activation hides that button and starts the
  // delay.
  o->setActive(false);
  auto* d = o->addComponent<DealyBtn>();
  d->closedBtn = close;
  w->time().timeScale = 0;
  w.stepFrames(1);
  o->setActive(true);
  EXPECT_FALSE(close->activeSelf());
  w.stepSeconds(0.9);
  EXPECT_FALSE(close->activeSelf());
  w.stepSeconds(0.2);
  EXPECT_TRUE(close->activeSelf());
}

}  // namespace
}  // namespace valkor
