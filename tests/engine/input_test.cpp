/*
 * Feeds keys, buttons, axes, touches and pointer positions into a test world, steps frames and
 * checks what comes out. The stored input state can be read back at once, while the receivers on
 * rectangles hear of it only when a frame is stepped. The two fixtures place rectangles whose
 * recorders append text to one shared log, so comparing that log with an expected list checks at
 * once who was reached, with what values and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "support/test_world.h"

namespace valkor {
namespace {

TEST(Input, PressesAndBeginningsLastOneFrameWhatIsHeldStays) {
  test::TestWorld w;
  Input& in = Input::of(w.world());
  in.setKey(Key::Escape, true);
  in.setButton("Jump", true);
  in.touchBegin(3, {10, 20});
  EXPECT_TRUE(in.getKeyDown(Key::Escape));
  EXPECT_TRUE(in.getButtonDown("Jump"));
  // Fatal on null, because the next line dereferences the touch.
  ASSERT_NE(in.touch(3), nullptr);
  EXPECT_TRUE(in.touch(3)->began);
  w.stepFrames(1);
  EXPECT_FALSE(in.getKeyDown(Key::Escape));
  EXPECT_TRUE(in.getKey(Key::Escape));
  EXPECT_TRUE(in.getButton("Jump"));
  EXPECT_FALSE(in.getButtonDown("Jump"));
  EXPECT_FALSE(in.touch(3)->began);
  EXPECT_EQ(in.touch(3)->phase, TouchPhase::Stationary);
  in.touchMove(3, {15, 20});
  EXPECT_EQ(in.touch(3)->phase, TouchPhase::Moved);
  // The delta runs from the place of the previous frame: 15 - 10 = 5 across, 20 - 20 = 0 up.
  EXPECT_EQ(in.touch(3)->deltaPosition, (vec2{5, 0}));
  in.touchEnd(3);
  w.stepFrames(1);
  EXPECT_EQ(in.touch(3), nullptr) << "an ended touch goes at the end of its frame";
  // Outside input never holds garbage.
  in.setAxis("Horizontal", std::nanf(""));
  EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
  in.touchBegin(4, {std::nanf(""), 1});
  // One coordinate that is not a number is enough to refuse the whole touch, so no entry for id 4
  // appears.
  EXPECT_EQ(in.touch(4), nullptr);
  EXPECT_EQ(keyFromName("LeftShift"), Key::LeftShift);
  EXPECT_FALSE(keyFromName("F13").has_value());
}

// Two rectangles, the later one on top where they overlap; each records its events.
struct Recorder : PointerReceiver {
  VALKOR_COMPONENT(Recorder, PointerReceiver)
 public:
  // Points at the fixture's log and is used without a null check, so it must be set before the
  // first frame that delivers an event.
  std::vector<std::string>* log = nullptr;
  std::string name;
  void onPointerDown(const PointerEventData&) override { log->push_back(name + " down"); }
  void onPointerUp(const PointerEventData&) override { log->push_back(name + " up"); }
  void onPointerClick(const PointerEventData&) override { log->push_back(name + " click"); }
  void onDrag(const PointerEventData& e) override {
    // The delta is cut to a whole number, which keeps the expected strings free of decimals.
    log->push_back(name + " drag " + std::to_string(int(e.delta.x)));
  }
};

struct PointerEvents : ::testing::Test {
  test::TestWorld w;
  std::vector<std::string> log;
  Recorder* add(const char* name, vec2 at, vec2 size) {
    SceneObject* o = w->createObject(name);
    auto* r = o->addComponent<RectTransform>();
    // Both anchors in the same corner make sizeDelta the full size and the position an offset from
    // that corner. The rectangle is centred on it: {100, 100} with size {200, 200} covers 0 to 200
    // on both axes.
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = at;
    r->sizeDelta = size;
    auto* rec = o->addComponent<Recorder>();
    rec->log = &log;
    rec->name = name;
    return rec;
  }
  Input& in() { return Input::of(w.world()); }
};

TEST_F(PointerEvents, TheTopmostRectangleTakesTheTouchAndKeepsItUntilUp) {
  add("under", {100, 100}, {200, 200});
  add("over", {150, 150}, {100, 100});
  // Inside both: "under" covers 0 to 200 and "over" 100 to 200. The one added later wins.
  in().touchBegin(1, {160, 160});
  w.stepFrames(1);
  in().touchMove(1, {400, 400});  // dragged off both rectangles: still the one that took it
  w.stepFrames(1);
  in().touchEnd(1);
  w.stepFrames(1);
  // The drag carries the way since the last frame, 400 - 160 = 240. The release at {400, 400}
  // still sends the up to the holder, but a click also needs the release to lie on it.
  EXPECT_EQ(log, (std::vector<std::string>{"over down", "over drag 240", "over up"})) << "no click outside";
  log.clear();
  in().touchBegin(2, {60, 60});  // only the lower one is there
  in().touchEnd(2);              // and up again before the frame: still a down, an up, a click
  w.stepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"under down", "under up", "under click"}));
  log.clear();
  in().touchBegin(3, {900, 900});
  w.stepFrames(1);
  EXPECT_TRUE(log.empty()) << "a touch on no rectangle goes nowhere";
}

TEST_F(PointerEvents, AButtonClicksOnlyWhileInteractableAndAnInactiveOneIsNotHit) {
  SceneObject* o = w->createObject("Button");
  auto* r = o->addComponent<RectTransform>();
  r->anchorMin = r->anchorMax = {0, 0};
  // The size keeps its default; the taps below land exactly on the centre.
  r->anchoredPosition = {50, 50};
  auto* b = o->addComponent<Button>();
  int clicks = 0;
  b->onClick.add([&] { ++clicks; });
  // Press and release both fall before the one step, so a whole tap is handled in a single frame.
  auto tap = [&] {
    in().touchBegin(1, {50, 50});
    in().touchEnd(1);
    w.stepFrames(1);
  };
  tap();
  EXPECT_EQ(clicks, 1);
  b->interactable = false;
  tap();
  EXPECT_EQ(clicks, 1);
  // Made interactable again first, so that only the inactive object can explain the missing click.
  b->interactable = true;
  o->setActive(false);
  tap();
  EXPECT_EQ(clicks, 1);
}

// What a touch may hit follows the scene between touches: a rectangle added later lies on top, one
// turned inactive and back is hit again, one destroyed leaves the one below to be hit.
TEST_F(PointerEvents, TheReceiversHitFollowAddsActivityAndDestroys) {
  add("under", {100, 100}, {200, 200});
  auto tap = [&] {
    log.clear();
    in().touchBegin(1, {160, 160});
    in().touchEnd(1);
    w.stepFrames(1);
    // The log was emptied before the touch, so its first line is this tap's down and names the
    // receiver hit. An empty string means nothing was hit.
    return log.empty() ? std::string() : log.front();
  };
  EXPECT_EQ(tap(), "under down");
  Recorder* over = add("over", {150, 150}, {100, 100});
  EXPECT_EQ(tap(), "over down");
  over->object().setActive(false);
  EXPECT_EQ(tap(), "under down");
  over->object().setActive(true);
  EXPECT_EQ(tap(), "over down");
  w->destroy(&over->object());
  // The destroy is carried out during this step; `over` must not be used after it.
  w.stepFrames(1);
  EXPECT_EQ(tap(), "under down");
}


// A receiver that records drags, drops and hovers, by name.
struct DragRecorder : PointerReceiver {
  VALKOR_COMPONENT(DragRecorder, PointerReceiver)
 public:
  // Set by whoever adds the component, before any event can arrive; the handlers write through it
  // unchecked.
  std::vector<std::string>* log = nullptr;
  std::string name;
  void onBeginDrag(const PointerEventData&) override { log->push_back(name + " begin"); }
  // Logs the position, not the delta as Recorder does, so a drag to x = 200 reads "drag 200".
  // Down, up and click are not overridden and leave no line.
  void onDrag(const PointerEventData& e) override { log->push_back(name + " drag " + std::to_string(int(e.position.x))); }
  void onEndDrag(const PointerEventData&) override { log->push_back(name + " end"); }
  void onDrop(const PointerEventData&) override { log->push_back(name + " drop"); }
  void onPointerEnter(const PointerEventData&) override { log->push_back(name + " enter"); }
  void onPointerExit(const PointerEventData&) override { log->push_back(name + " exit"); }
};

struct DragEvents : ::testing::Test {
  test::TestWorld w;
  std::vector<std::string> log;
  SceneObject* add(const char* name, vec2 at, vec2 size) {
    SceneObject* o = w->createObject(name);
    auto* r = o->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = at;
    r->sizeDelta = size;
    auto* rec = o->addComponent<DragRecorder>();
    rec->log = &log;
    rec->name = name;
    // Returns the object rather than the recorder, so that a test can deactivate it or put a
    // second receiver on it.
    return o;
  }
  Input& in() { return Input::of(w.world()); }
};

TEST_F(DragEvents, ADragBeginsAtTheFirstMoveAndTheReleaseDropsOnWhatLiesBelowBeforeItEnds) {
  add("source", {100, 100}, {50, 50});
  add("target", {300, 100}, {50, 50});
  in().touchBegin(1, {100, 100});
  w.stepFrames(1);
  EXPECT_TRUE(log.empty()) << "a press alone is no drag";
  // The first move gives two lines in one frame, the begin and then a drag with the new position.
  in().touchMove(1, {200, 100});
  w.stepFrames(1);
  in().touchMove(1, {300, 100});
  w.stepFrames(1);
  in().touchEnd(1);
  w.stepFrames(1);
  // The drop goes to the rectangle under the release point and comes before the end, so the target
  // can act while the source still counts as being dragged. Touches leave no enter or exit lines
  // here.
  EXPECT_EQ(log, (std::vector<std::string>{"source begin", "source drag 200", "source drag 300", "target drop", "source end"}));
  log.clear();
  in().touchBegin(2, {100, 100});
  in().touchEnd(2);
  w.stepFrames(1);
  EXPECT_TRUE(log.empty()) << "a tap neither drags nor drops";
  in().touchBegin(3, {100, 100});
  w.stepFrames(1);
  in().touchMove(3, {900, 900});
  w.stepFrames(1);
  in().touchEnd(3);
  w.stepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"source begin", "source drag 900", "source end"})) << "released over nothing";
}

TEST_F(DragEvents, ThePointerEntersAndLeavesTheTopmostRectangleAndEveryReceiverOnItHearsIt) {
  SceneObject* under = add("under", {100, 100}, {200, 200});
  SceneObject* over = add("over", {150, 150}, {50, 50});
  // A second receiver on the same rectangle; both hear each hover event, in the order they were
  // added.
  auto* second = over->addComponent<DragRecorder>();
  second->log = &log;
  second->name = "over2";
  w.stepFrames(2);
  EXPECT_TRUE(log.empty()) << "no pointer, no hover";
  in().setPointerPosition({400, 400});  // over neither
  w.stepFrames(1);
  in().setPointerPosition({155, 155});
  // Two frames at the same place, yet one enter per receiver: hover is reported when it changes,
  // not while it lasts.
  w.stepFrames(2);
  // "over" covers 125 to 175, so 120 has left it but is still on "under", which reaches from 0 to
  // 200.
  in().setPointerPosition({120, 120});
  w.stepFrames(1);
  // The pointer stays where it is; the rectangle vanishing from under it is enough to bring the
  // exit in the next frame.
  under->setActive(false);
  w.stepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"over enter", "over2 enter", "over exit", "over2 exit", "under enter", "under exit"}));
  in().setPointerPosition({std::nanf(""), 0});
  EXPECT_EQ(in().pointerPosition()->x, 120) << "a place that is not a number is ignored";
}

}  // namespace
}  // namespace valkor
