/*
 * Checks two kinds of interface on a test world. The immediate one is drawn anew by a component
 * hook in each frame: clicks, typed text and keys are queued first and consumed by the drawing
 * calls of the next step. The retained controls are components that keep their own state and are
 * reached by touches or by direct calls. The last test covers values worked out without input, the
 * opacity of nested groups and the fill of an image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/immediate_ui.h"
#include "engine/input.h"
#include "engine/ui_controls.h"
#include "engine/ui_rect.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Draws whatever the test hands it in every interface pass.
class Drawer : public Component {
  VALKOR_COMPONENT(Drawer, Component)

 public:
  std::function<void(World&)> draw;
  void onInterface() override {
    // Calling an empty std::function throws, and the component exists before the test has assigned
    // one.
    if (draw) draw(world());
  }
};

using Kind = GuiElement::Kind;

TEST(ImmediateUi, AClickGoesToTheFirstButtonHoldingItInTheNextFrameOnly) {
  test::TestWorld tw;
  std::vector<std::string> pressed;
  auto* d = tw->createObject("ui")->addComponent<Drawer>();
  // Button answers within the drawing call itself, so the order of these two calls decides who is
  // asked first. A spans x 0 to 100 and B 50 to 150.
  d->draw = [&](World& w) {
    if (gui(w).button(w, {0, 0, 100, 50}, "A")) pressed.push_back("A");
    if (gui(w).button(w, {50, 0, 100, 50}, "B")) pressed.push_back("B");
  };
  tw.stepFrames(1);
  gui(tw.world()).click(75, 25);   // inside both: the first drawn takes it
  gui(tw.world()).click(140, 25);  // inside B only
  gui(tw.world()).click(500, 500);  // on nothing: dropped after the frame
  tw.stepFrames(1);
  EXPECT_EQ(pressed, (std::vector<std::string>{"A", "B"}));
  tw.stepFrames(3);
  EXPECT_EQ(pressed.size(), 2u) << "a click lands once";
  ASSERT_NE(gui(tw.world()).find(tw.world(), Kind::Button, "B"), nullptr);
  // Five frames have drawn two buttons each; a list that piled up would hold ten.
  EXPECT_EQ(gui(tw.world()).drawn(tw.world()).size(), 2u) << "the list holds the current frame only";
}

TEST(ImmediateUi, TypingReachesOnlyTheFocusedFieldAndKeepsTheLimitInCodePoints) {
  test::TestWorld tw;
  std::string a = "x", b;
  std::optional<Key> key;
  auto* d = tw->createObject("ui")->addComponent<Drawer>();
  d->draw = [&](World& w) {
    // The field keeps no text of its own for the caller: the current text goes in and the edited
    // one comes back, so the result has to be stored for the next frame.
    a = gui(w).textField(w, "A", {0, 0, 100, 20}, a, 3);
    b = gui(w).textField(w, "B", {0, 30, 100, 20}, b);
    key = gui(w).keyEvent(w);
  };
  // Focus is given by name before any frame has drawn the field, so it must be held until a field
  // called "A" appears.
  gui(tw.world()).focusControl("A");
  gui(tw.world()).type("中文字");
  gui(tw.world()).pressKey(Key::Return);
  tw.stepFrames(1);
  // "x" plus three typed characters makes four code points and the limit is 3, so the last is
  // dropped. The result is 7 bytes long, which a limit in bytes would have cut short.
  EXPECT_EQ(a, "x中文") << "three code points at most";
  EXPECT_EQ(b, "");
  EXPECT_EQ(key, Key::Return);
  const GuiElement* field = gui(tw.world()).find(tw.world(), Kind::TextField, "x中文");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->focused);
  tw.stepFrames(1);
  EXPECT_EQ(key, std::nullopt) << "a key event is carried by one frame";
}

TEST(ImmediateUi, DepthAndTexturesAreRecorded) {
  test::TestWorld tw;
  auto* d = tw->createObject("ui")->addComponent<Drawer>();
  d->draw = [&](World& w) {
    ImmediateUi& ui = gui(w);
    // Depth is a setting that each later element takes on until it is changed.
    ui.depth = 1;
    ui.texture(w, {0, 0, 10, 10}, "fade", Color::white(0.5f));
    ui.depth = 0;
    ui.label(w, {0, 0, 10, 10}, "hello", 17, {}, GuiAnchor::LowerLeft);
  };
  tw.stepFrames(1);
  const auto& drawn = gui(tw.world()).drawn(tw.world());
  ASSERT_EQ(drawn.size(), 2u);
  // The list keeps the order of the calls and is not sorted by depth: the texture with depth 1
  // comes before the label with depth 0.
  EXPECT_EQ(drawn[0].kind, Kind::Texture);
  EXPECT_EQ(drawn[0].depth, 1);
  EXPECT_FLOAT_EQ(drawn[0].color.a, 0.5f);
  EXPECT_EQ(drawn[1].depth, 0);
  EXPECT_EQ(drawn[1].fontSize, 17);
  EXPECT_EQ(drawn[1].anchor, GuiAnchor::LowerLeft);
}

struct ControlsTest : ::testing::Test {
  test::TestWorld tw;
  SceneObject* control(const char* name, SceneObject* parent = nullptr) {
    SceneObject* o = tw->createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    // Only the size is set; the default anchors centre the square on the screen, so it spans 590
    // to 690 across and 310 to 410 up.
    r->sizeDelta = {100, 100};
    return o;
  }
  // A tap at the screen's centre (where the rectangles sit).
  void tap() {
    Input::of(tw.world()).touchBegin(1, {640, 360});
    // The press gets a frame of its own, so the click arrives only in the second step.
    tw.stepFrames(1);
    Input::of(tw.world()).touchEnd(1);
    tw.stepFrames(1);
  }
};

TEST_F(ControlsTest, AToggleFlipsOnAClickUnlessItOrAGroupAboveRefuses) {
  SceneObject* group = control("group");
  // Sits on the parent, so it governs the toggle below without being on the same object.
  auto* g = group->addComponent<CanvasGroup>();
  auto* t = control("toggle", group)->addComponent<Toggle>();
  std::vector<bool> told;
  t->onValueChanged.add([&](bool on) { told.push_back(on); });
  tap();
  EXPECT_TRUE(t->isOn());
  g->interactable = false;
  tap();
  EXPECT_TRUE(t->isOn()) << "a group that is not interactable keeps its controls still";
  // One obstacle is lifted before the other is set, so each refusal is tested alone.
  g->interactable = true;
  t->interactable = false;
  tap();
  EXPECT_TRUE(t->isOn());
  t->setIsOn(true);  // no change: nobody is told
  // Works although the toggle is not interactable: that flag holds back clicks, not calls from
  // code.
  t->setIsOn(false);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(ControlsTest, AnInputFieldTakesTypingOnlyWhileFocusedAndEndsItsEditOnSubmit) {
  auto* f = control("field")->addComponent<InputField>();
  f->characterLimit = 4;
  std::vector<std::string> ended;
  f->onEndEdit.add([&](const std::string& s) { ended.push_back(s); });
  // Four letters would fit the limit, so only the missing focus can refuse them.
  f->type("lost");
  EXPECT_EQ(f->text(), "");
  tap();
  ASSERT_TRUE(f->isFocused());
  f->type("héllo");
  EXPECT_EQ(f->text(), "héll") << "cut at four code points, not bytes";
  f->submit();
  EXPECT_FALSE(f->isFocused());
  // The edit has already ended, so this second submit must not add another entry to the list.
  f->submit();
  EXPECT_EQ(ended, (std::vector<std::string>{"héll"}));
}

TEST(CanvasGroupAndImage, OpacityMultipliesDownAndFillIsClamped) {
  test::TestWorld tw;
  SceneObject* outer = tw->createObject("outer");
  outer->addComponent<CanvasGroup>()->alpha = 0.5f;
  SceneObject* inner = tw->createObject("inner", outer);
  auto* g = inner->addComponent<CanvasGroup>();
  g->alpha = 0.5f;
  // The group's own 0.5 times the 0.5 of the group above gives 0.25.
  EXPECT_FLOAT_EQ(g->effectiveAlpha(), 0.25f);
  auto* img = inner->addComponent<Image>();
  img->imageType = Image::Type::Filled;
  // Not-a-number needs its own care: comparisons with it are false, so a plain clamp would let it
  // through.
  for (auto [in, out] : {std::pair{0.3f, 0.3f}, {-1.f, 0.f}, {7.f, 1.f}, {std::nanf(""), 0.f}}) {
    img->setFillAmount(in);
    EXPECT_FLOAT_EQ(img->fillAmount(), out) << in;
  }
}

}  // namespace
}  // namespace valkor
