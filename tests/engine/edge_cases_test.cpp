// Edge cases of the world, the scheduler and routines: hooks and routines that change what is
// being walked, cancellations within a frame, scene loads.

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace valkor {
namespace {

// ---- routines that stop a routine which is still on the call stack ----

class Hider : public Component {
  VALKOR_COMPONENT(Hider, Component)

 public:
  bool nested = false;  // false: awaited as a child; true: started from inside the outer routine
  int outerResumed = 0;

  Routine Hide() {
    object().setActive(false);  // deactivation stops every routine of this component
    co_return;
  }
  Routine Outer() {
    co_await nextFrame();
    if (nested)
      startRoutine(Hide());
    else
      co_await Hide();
    ++outerResumed;
    co_await nextFrame();
    ++outerResumed;
  }
};

class RoutineStops : public ::testing::TestWithParam<bool> {};

// A routine stopped while it is still on the resume stack (waiting on a child that stops it, or
// having started the routine that does) ends when the stack unwinds to it, never under its feet.
TEST_P(RoutineStops, StoppingAnOuterRoutineFromAnInnerOneLeavesNoDanglingFrame) {
  test::TestWorld tw;
  SceneObject* o = tw->createObject("hider");
  auto* h = o->addComponent<Hider>();
  h->nested = GetParam();
  h->startRoutine(h->Outer());
  tw.stepFrames(3);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(tw->scheduler().routineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Edge, RoutineStops, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Started" : "Awaited"; });

// ---- delayed calls ----

class Bomb : public Component {
  VALKOR_COMPONENT(Bomb, Component)

 public:
  int exploded = 0;
  void Defuse() { cancelCall(&Bomb::Explode); }
  void Explode() { ++exploded; }
};

// A call cancelled by an earlier call of the same frame does not run.
TEST(TimerCancels, ACallCancelledByAnEarlierCallOfTheSameFrameDoesNotRun) {
  test::TestWorld tw;
  auto* b = tw->createObject("bomb")->addComponent<Bomb>();
  b->callLater(0.5, &Bomb::Defuse);
  b->callLater(0.5, &Bomb::Explode);
  tw.stepSeconds(1);
  EXPECT_FALSE(b->isCallPending(&Bomb::Explode));
  EXPECT_EQ(b->exploded, 0);
}

// ---- hooks of a dying object that change it ----

class Mark : public Component {
  VALKOR_COMPONENT(Mark, Component)

 public:
  static inline int created = 0, destroyed = 0;
  void onCreate() override { ++created; }
  void onDestroy() override { ++destroyed; }
};

enum class DyingEdit { AddComponentInDisable, AddComponentInDestroy, CreateChildInDestroy };

class Dier : public Component {
  VALKOR_COMPONENT(Dier, Component)

 public:
  DyingEdit edit{};
  void onDisable() override {
    if (edit == DyingEdit::AddComponentInDisable) grow();
  }
  void onDestroy() override {
    if (edit == DyingEdit::AddComponentInDestroy) grow();
    if (edit == DyingEdit::CreateChildInDestroy) world().createObject("debris", &object())->addComponent<Mark>();
  }
  void grow() {
    // Enough components to make the object's list reallocate under the sweep's loop.
    for (int i = 0; i < 16; ++i) object().addComponent<Mark>();
  }
};

class DyingObjects : public ::testing::TestWithParam<DyingEdit> {};

// Hooks of a dying object may add components to it or children under it: every component that
// got onCreate gets onDestroy, and nothing is left pointing at freed memory.
TEST_P(DyingObjects, HooksOfADyingObjectThatChangeItAreSafe) {
  Mark::created = Mark::destroyed = 0;
  {
    test::TestWorld tw;
    SceneObject* o = tw->createObject("dier");
    o->addComponent<Dier>()->edit = GetParam();
    o->addComponent<Mark>();  // a component after the one whose hook edits the list
    tw.stepFrames(1);
    tw->destroy(o);
    tw.stepFrames(2);
    tw->find("debris");  // walks the parent chain of every live object named so
    EXPECT_EQ(Mark::created, Mark::destroyed) << "components still alive after the object went";
  }
  EXPECT_EQ(Mark::created, Mark::destroyed);
}

INSTANTIATE_TEST_SUITE_P(Edge, DyingObjects,
                         ::testing::Values(DyingEdit::AddComponentInDisable, DyingEdit::AddComponentInDestroy,
                                           DyingEdit::CreateChildInDestroy),
                         [](const auto& info) {
                           switch (info.param) {
                             case DyingEdit::AddComponentInDisable: return "AddComponentInDisable";
                             case DyingEdit::AddComponentInDestroy: return "AddComponentInDestroy";
                             case DyingEdit::CreateChildInDestroy: return "CreateChildInDestroy";
                           }
                           return "?";
                         });

// ---- scene loads ----

// A delayed destroy of an object that survives a scene load still happens.
TEST(SceneLoads, ADelayedDestroyOfAPersistentObjectSurvivesASceneLoad) {
  test::TestWorld tw;
  tw->registerScene("a", [](World&) {});
  tw->registerScene("b", [](World&) {});
  tw->loadScene("a");
  tw.stepFrames(1);
  SceneObject* keeper = tw->createObject("keeper");
  tw->dontDestroyOnLoad(keeper);
  Ref<SceneObject> ref(keeper);
  tw->destroy(keeper, 0.5);
  tw->loadScene("b");
  tw.stepSeconds(1);
  EXPECT_EQ(tw->activeScene(), "b");
  EXPECT_FALSE(ref) << "the persistent object outlived its delayed destroy";
}

}  // namespace
}  // namespace valkor
