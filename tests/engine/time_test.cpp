/*
 * Checks the two clocks, the delayed calls and routines that wait on them, and the seeded random
 * generator. The timing tests attach a small component to an object, start calls or routines on
 * it, set the time scale and step the world; counters and a list of step names then show what ran
 * and in which order. The later tests stop routines and cancel calls from inside other ones, where
 * the scheduler is still in the middle of its work. The random tests need no world.
 */
#include <gtest/gtest.h>

#include "support/test_world.h"

namespace valkor {
namespace {

class Timed : public Component {
  VALKOR_COMPONENT(Timed, Component)

 public:
  int gameCalls = 0, realCalls = 0, repeats = 0;
  std::vector<std::string> steps;

  void OnGame() { ++gameCalls; }
  void OnReal() { ++realCalls; }
  void OnRepeat() { ++repeats; }

  // Waits first on game time and then on real time. The second wait begins only when the first is
  // over, so at scale 1 the whole takes 2 * s, and a pause holds it at "begin".
  Routine Waits(double s) {
    steps.push_back("begin");
    co_await seconds(s);
    steps.push_back("game");
    co_await realSeconds(s);
    steps.push_back("real");
  }
  Routine RealOnly(double s) {
    co_await realSeconds(s);
    steps.push_back("real-only");
  }
  Routine Child() {
    co_await nextFrame();
    steps.push_back("child");
  }
  // Awaiting another routine suspends this one until the child has finished, so "child" comes
  // before "parent".
  Routine Parent() {
    co_await Child();
    steps.push_back("parent");
  }
  // Notes the frame number at each resume, so a skipped frame or two resumes in one frame would
  // show in the names.
  Routine Frames() {
    for (int i = 0; i < 3; ++i) {
      co_await nextFrame();
      steps.push_back("f" + std::to_string(world().time().frameCount));
    }
  }
};

TEST(Time, GameTimeStandsStillAtScaleZeroRealTimeRuns) {
  test::TestWorld tw;
  tw.stepFrames(1);
  double g = tw->time().time, r = tw->time().realtimeSinceStartup;
  tw->time().timeScale = 0;
  tw.stepSeconds(1.0);
  EXPECT_DOUBLE_EQ(tw->time().time, g);
  // Time moves in whole frames, so the real time passed may differ from one second by up to a
  // frame.
  EXPECT_NEAR(tw->time().realtimeSinceStartup - r, 1.0, 1.0 / 60);
  EXPECT_EQ(tw->time().deltaTime, 0);
  EXPECT_GT(tw->time().unscaledDeltaTime, 0);
}

TEST(Time, DelayedCallsRunOnTheirClock) {
  test::TestWorld tw;
  auto* t = tw->createObject("t")->addComponent<Timed>();
  tw->time().timeScale = 0;
  // Without a clock argument the delay counts in game time, which stands still at scale 0.
  t->callLater(0.5, &Timed::OnGame);
  t->callLater(0.5, &Timed::OnReal, Clock::Real);
  EXPECT_TRUE(t->isCallPending(&Timed::OnGame));
  tw.stepSeconds(1);
  EXPECT_EQ(t->gameCalls, 0) << "game-time call waits while paused";
  EXPECT_EQ(t->realCalls, 1);
  tw->time().timeScale = 1;
  // The pause used up none of the 0.5 s delay, so the call needs the full delay from here.
  tw.stepSeconds(0.6);
  EXPECT_EQ(t->gameCalls, 1);
  EXPECT_FALSE(t->isCallPending(&Timed::OnGame));

  t->callRepeating(0.1, 0.25, &Timed::OnRepeat);
  // The fifth call would be due at 1.1 s, after this step ends.
  tw.stepSeconds(1.0);
  EXPECT_EQ(t->repeats, 4);  // 0.1, 0.35, 0.6, 0.85
  t->cancelCall(&Timed::OnRepeat);
  tw.stepSeconds(1.0);
  EXPECT_EQ(t->repeats, 4);
}

TEST(Time, RoutinesWaitOnGameOrRealTime) {
  test::TestWorld tw;
  auto* t = tw->createObject("t")->addComponent<Timed>();
  tw->time().timeScale = 0;
  t->startRoutine(t->Waits(0.5));
  t->startRoutine(t->RealOnly(0.5));
  EXPECT_EQ(t->steps, (std::vector<std::string>{"begin"})) << "runs at once to its first wait";
  tw.stepSeconds(2);
  EXPECT_EQ(t->steps, (std::vector<std::string>{"begin", "real-only"}));
  tw->time().timeScale = 1;
  // The game wait ends at about 0.5 s and only then does the real wait of 0.5 s start, so "real"
  // has to wait for the next step, which brings the total to 1.1 s.
  tw.stepSeconds(0.55);
  EXPECT_EQ(t->steps, (std::vector<std::string>{"begin", "real-only", "game"}));
  tw.stepSeconds(0.55);
  EXPECT_EQ(t->steps.back(), "real");
  // Routines that have run to their end are no longer counted by the scheduler.
  EXPECT_EQ(tw->scheduler().routineCount(), 0u);
}

TEST(Time, RoutinesNestStepByFrameAndDieWithTheirComponent) {
  test::TestWorld tw;
  SceneObject* o = tw->createObject("t");
  auto* t = o->addComponent<Timed>();
  t->startRoutine(t->Parent());
  tw.stepFrames(3);
  EXPECT_EQ(t->steps, (std::vector<std::string>{"child", "parent"}));

  t->steps.clear();
  // Read before the routine starts: it runs at once to its first wait, so its first resume falls
  // on the frame after this one.
  uint64_t f0 = tw->time().frameCount;
  t->startRoutine(t->Frames());
  tw.stepFrames(5);
  EXPECT_EQ(t->steps, (std::vector<std::string>{"f" + std::to_string(f0 + 1), "f" + std::to_string(f0 + 2),
                                               "f" + std::to_string(f0 + 3)}));

  // Leaves a routine and a delayed call both pending at 10 s when the object is destroyed; the 11
  // s step below goes past both due times.
  t->startRoutine(t->Waits(10));
  t->callLater(10, &Timed::OnGame);
  EXPECT_EQ(tw->scheduler().routineCount(), 1u);
  tw->destroy(o);
  tw.stepFrames(1);
  EXPECT_EQ(tw->scheduler().routineCount(), 0u);
  tw.stepSeconds(11);  // nothing left to run on a freed component
}

TEST(Time, DeactivationStopsRoutines) {
  test::TestWorld tw;
  SceneObject* o = tw->createObject("t");
  auto* t = o->addComponent<Timed>();
  t->startRoutine(t->Waits(0.1));
  o->setActive(false);
  // No frame is stepped in between: the routine is gone as soon as setActive returns.
  EXPECT_EQ(tw->scheduler().routineCount(), 0u);
}

TEST(Random, RangesFollowTheirRules) {
  Random r(99);
  bool sawMin = false, sawMaxMinus1 = false;
  // With four possible integers, this many draws make it practically certain that both 3 and 6
  // turn up.
  for (int i = 0; i < 20000; ++i) {
    int v = r.range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7) << "integer upper bound is excluded";
    sawMin |= v == 3;
    sawMaxMinus1 |= v == 6;
    float f = r.range(-2.f, 5.f);
    ASSERT_GE(f, -2.f);
    ASSERT_LE(f, 5.f);
    vec2 p = r.insideUnitCircle();
    // The small margin allows for float rounding on the edge of the circle.
    ASSERT_LE(p.sqrMagnitude(), 1.f + 1e-6f);
  }
  EXPECT_TRUE(sawMin && sawMaxMinus1);
  EXPECT_EQ(r.range(5, 5), 5);
  // An upper bound below the lower one gives the first argument back, as an empty range does.
  EXPECT_EQ(r.range(5, 2), 5);
  EXPECT_EQ(r.range(1.f, 1.f), 1.f);

  // Equal seeds must give equal sequences, and a different seed a different one.
  Random a(7), b(7), c(8);
  std::vector<uint32_t> va, vb, vc;
  for (int i = 0; i < 8; ++i) {
    va.push_back(a.nextU32());
    vb.push_back(b.nextU32());
    vc.push_back(c.nextU32());
  }
  EXPECT_EQ(va, vb);
  EXPECT_NE(va, vc);
  // Pinned so that a change of the generator, which would change every match, is noticed.
  Random pinned(1);
  std::vector<int> first;
  for (int i = 0; i < 4; ++i) first.push_back(pinned.range(0, 1000));
  EXPECT_EQ(first, (std::vector<int>{562, 488, 678, 210}));
}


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
    // The wait lets startRoutine return first, so that the stop happens while the scheduler is
    // resuming this routine on a later frame.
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
  // Shows that Hide did run; without this, the zero count below could come from a routine that had
  // simply finished.
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(tw->scheduler().routineCount(), 0u);
}

// Runs the test once for each value of nested and names the runs after the way Hide is entered.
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
  // Both calls have the same delay and Defuse is added first, so it runs first and cancels a call
  // that is already due in the same frame.
  b->callLater(0.5, &Bomb::Defuse);
  b->callLater(0.5, &Bomb::Explode);
  tw.stepSeconds(1);
  EXPECT_FALSE(b->isCallPending(&Bomb::Explode));
  EXPECT_EQ(b->exploded, 0);
}

}  // namespace
}  // namespace valkor
