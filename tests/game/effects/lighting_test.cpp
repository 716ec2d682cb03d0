// The day-night cycle in both modes, its stand-still settings and Freeze, and the light fade.

#include <gtest/gtest.h>

#include "engine/lighting.h"
#include "game/effects/day_night_cycle.h"
#include "game/effects/light_fx.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The sun comes from its member initialiser, so it exists before the constructor body hands it to
// the cycle.
struct Sky {
  test::TestWorld tw;
  Light* sun = tw->createObject("Sun")->addComponent<Light>();
  DayNightCycle* cycle = nullptr;

  Sky(float timePerDay, float maxFade, bool stepped = true) {
    renderSettings(tw.world()).skybox = std::make_shared<Material>("Skybox");
    // The batch stays open until the constructor returns, so the settings and ramps below are in
    // place before the cycle's first frame.
    auto batch = tw->batch();
    cycle = tw->createObject("Cycle")->addComponent<DayNightCycle>();
    cycle->DirectionLight = sun;
    cycle->TimePerDay = timePerDay;
    cycle->MaxFade = maxFade;
    cycle->FadeOnTime = stepped;
    auto ramp = [](Color a, Color b) {
      return std::make_shared<const Texture>(Texture::ramp({a, b}));
    };
    cycle->SkyColors = ramp({0, 0, 0, 1}, {1, 1, 1, 1});
    cycle->AmbientColor = ramp({1, 0, 0, 1}, {0, 0, 1, 1});
    cycle->LightColor = ramp({0, 1, 0, 1}, {1, 1, 0, 1});
  }
};

TEST(DayNight, SteppedModeRaisesTheTargetEveryStepEasesTowardItAndRollsOver) {
  Sky s(600, 20);
  s.tw.stepFrames(1);
  float previousFade = s.cycle->fade;
  double lastStep = s.tw->time().time;
  int steps = 0;
  // A day of 600 seconds in 20 steps gives a step of 0.05 every 30 seconds. The bound of 610
  // seconds at 60 frames per second leaves ten to spare, so a clock that stalls ends the loop
  // instead of hanging it.
  for (int frame = 0; frame < 60 * 610 && steps < 20; ++frame) {
    float before = s.cycle->Timer;
    s.tw.stepFrames(1);
    if (s.cycle->fade != previousFade) {
      ++steps;
      double now = s.tw->time().time;
      EXPECT_NEAR(now - lastStep, 30.0, 0.05) << "step " << steps;
      lastStep = now;
      if (steps < 20) {
        EXPECT_NEAR(s.cycle->fade - previousFade, 0.05f, 1e-5f) << "step " << steps;
      } else {
        EXPECT_EQ(s.cycle->fade, 0.f) << "the twentieth step passes 1 and the day restarts";
        EXPECT_EQ(s.cycle->Timer, 0.f);
      }
      previousFade = s.cycle->fade;
    }
    // Each frame Timer covers a tenth of the gap to fade, measured after fade was raised in that
    // frame. The last step is left out because it sets both to 0 directly.
    if (steps < 20) {
      EXPECT_NEAR(s.cycle->Timer, before + (s.cycle->fade - before) / 10, 1e-6f);
    }
  }
  EXPECT_EQ(steps, 20);
}

TEST(DayNight, ColoursFollowTheTimeOfDay) {
  Sky s(600, 20);
  s.cycle->Freeze = true;
  s.cycle->LightRotation = true;
  s.cycle->Timer = 0.5f;
  s.tw.stepFrames(1);
  RenderSettings& rs = renderSettings(s.tw.world());
  EXPECT_NEAR(rs.fogColor.r, 0.5f, 0.01f);
  EXPECT_EQ(rs.skybox->getColor("_Tint"), rs.fogColor);
  EXPECT_NEAR(rs.ambientLight.r, 0.5f, 0.01f);
  EXPECT_NEAR(rs.ambientLight.b, 0.5f, 0.01f);
  EXPECT_NEAR(s.sun->color.r, 0.5f, 0.01f);
  EXPECT_NEAR(s.sun->transform().eulerAngles().x, 0, 0.01f);  // 180 degrees of pitch reads as 0
  // Frozen: the clock stands, a Timer set from outside still shows.
  s.tw.stepSeconds(100);
  EXPECT_EQ(s.cycle->Timer, 0.5f);
  s.cycle->Timer = 1;
  s.tw.stepFrames(1);
  EXPECT_NEAR(rs.fogColor.r, 1.f, 0.01f);
  EXPECT_NEAR(s.sun->color.g, 1.f, 0.01f);
}

TEST(DayNight, ContinuousModeWrapsAndSettingsOfZeroStandStill) {
  {
    Sky s(2, 20, false);
    s.tw.stepSeconds(1);
    EXPECT_NEAR(s.cycle->Timer, 0.5f, 0.02f);
    // 2.1 seconds into a day of 2 leaves about 0.05.
    s.tw.stepSeconds(1.1f);
    EXPECT_LT(s.cycle->Timer, 0.1f) << "past 1 the day starts again";
  }
  struct Case {
    float timePerDay, maxFade;
    bool stepped;
  } cases[] = {{0, 20, true}, {-5, 20, true}, {600, 0, true}, {600, -1, true}, {0, 20, false}};
  for (auto& c : cases) {
    Sky s(c.timePerDay, c.maxFade, c.stepped);
    // 0.625 is exact in binary, so the clock can be compared for equality. On the two-pixel ramp
    // it reads (0.625 - 0.25) / 0.5 = 0.75, which shows that colours are still applied while the
    // clock stands.
    s.cycle->Timer = 0.625f;
    s.tw.stepSeconds(60);
    EXPECT_EQ(s.cycle->Timer, 0.625f) << c.timePerDay << " " << c.maxFade;
    // Two pixels: the ramp runs from the first pixel's centre (0.25) to the second's (0.75).
    EXPECT_NEAR(renderSettings(s.tw.world()).fogColor.r, 0.75f, 0.01f);
  }
}

TEST(LightFx, EasesTowardTheTargetAndJumpsWhenTheStepReachesOne) {
  test::TestWorld tw;
  // Held by pointer so that it can be closed in mid-test, once the lamp and its fade are set up
  // and before the first frame.
  auto batch = std::make_unique<World::Batch>(tw.world());
  SceneObject* o = tw->createObject("Lamp");
  Light* light = o->addComponent<Light>();
  light->intensity = 0;
  auto* fx = o->addComponent<LightFX>();
  fx->IntensityTarget = 2;
  fx->Speed = 30;  // half the way each frame at 60 frames per second
  batch.reset();
  tw.stepFrames(1);
  EXPECT_EQ(fx->lighting.get(), light);
  EXPECT_NEAR(light->intensity, 1.f, 1e-4f);
  tw.stepFrames(1);
  EXPECT_NEAR(light->intensity, 1.5f, 1e-4f);
  fx->Speed = 600;
  fx->IntensityTarget = -1;
  // 600 / 60 makes a step of 10, yet the intensity lands on the target instead of overshooting. A
  // negative target is not raised to 0.
  tw.stepFrames(1);
  EXPECT_EQ(light->intensity, -1.f);
}

}  // namespace
}  // namespace valkor
