// Diagnostics: the frame-rate line, the on-screen log's cap, the screen-size label, the test
// spawner and mover, the random sound and the pickup that opens an address.

#include <gtest/gtest.h>

#include "engine/audio_source.h"
#include "engine/immediate_ui.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/core/timeline.h"
#include "game/effects/debug_renderer.h"
#include "game/effects/fps_display.h"
#include "game/effects/link_active.h"
#include "game/effects/new_behaviour_script.h"
#include "game/effects/random_sound_fx.h"
#include "game/effects/screen_data_test.h"
#include "game/effects/test_new.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Sets how much time each frame takes. The cast is unchecked and holds only as long as the test
// world runs on a ManualClock.
void setFrameSeconds(test::TestWorld& tw, double s) { static_cast<ManualClock&>(tw->clock()).setStep(s); }

// The line shows the frame time in milliseconds and its inverse: 0.02 s is 20.0 ms and 1 / 0.02 =
// 50 fps. A time of zero or less has no usable rate and gives an empty text.
TEST(Diagnostics, FrameRateLineSettlesAndKeepsUpdatingWhilePaused) {
  EXPECT_EQ(FPSDisplay::format(0.02f), "20.0 ms (50 fps)");
  EXPECT_EQ(FPSDisplay::format(1 / 60.f), "16.7 ms (60 fps)");
  EXPECT_EQ(FPSDisplay::format(0), "");
  EXPECT_EQ(FPSDisplay::format(-1), "");

  test::TestWorld tw;
  setFrameSeconds(tw, 0.02);
  // The font size and line height follow the screen height at 2 percent, so 1000 gives 20.
  canvasScreen(tw.world()).height = 1000;
  auto* fps = tw->createObject("Fps")->addComponent<FPSDisplay>();
  tw->time().timeScale = 0;
  // The displayed time is smoothed and needs many frames to settle at 0.02. With the time scale at
  // 0, it can only get there on unscaled time.
  tw.stepFrames(300);
  EXPECT_NEAR(fps->deltaTime, 0.02f, 1e-6f);
  const auto& drawn = gui(tw.world()).drawn(tw.world());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "20.0 ms (50 fps)");
  EXPECT_EQ(drawn[0].fontSize, 20);
  EXPECT_EQ(drawn[0].height, 20);
  EXPECT_EQ(drawn[0].color, (Color{0, 0, 0.5f, 1}));

  test::TestWorld still;
  setFrameSeconds(still, 0);
  still->createObject("Fps")->addComponent<FPSDisplay>();
  still.stepFrames(10);
  EXPECT_TRUE(gui(still.world()).drawn(still.world()).empty()) << "a frame time of 0 shows nothing";
}

TEST(Diagnostics, OnScreenLogKeepsAsManyEntriesAsFitTheScreen) {
  test::TestWorld tw;
  canvasScreen(tw.world()).height = 1000;
  auto* log = tw->createObject("Log")->addComponent<DebugRenderer>();
  tw.stepFrames(1);
  EXPECT_TRUE(tw.logged("Debug Renderer enabled."));
  for (int i = 0; i < 100; ++i) {
    tw->log().info("line " + std::to_string(i));
    EXPECT_LE(log->myLogQueue.size(), 40u);
  }
  EXPECT_EQ(log->myLogQueue.size(), 40u);
  EXPECT_EQ(log->myLogQueue.front(), "\n [Log] : line 60");
  // Counts entries by the line break and bracket that open each one. The text holds one more than
  // the queue, 41 against 40.
  size_t shown = 0;
  for (size_t at = log->myLog.find("\n ["); at != std::string::npos; at = log->myLog.find("\n [", at + 1)) ++shown;
  EXPECT_EQ(shown, 41u) << "the text is built before the oldest entry goes";
  tw->log().warning("careful");
  EXPECT_EQ(log->myLogQueue.back(), "\n [Warning] : careful");

  // An exception adds two entries, the message and then its stack text. Both count towards the
  // cap, so two older entries make way.
  log->HandleLog("boom", "at frame 3", DebugRenderer::LogType::Exception);
  EXPECT_EQ(log->myLogQueue.back(), "\nat frame 3");
  EXPECT_EQ(log->myLogQueue[log->myLogQueue.size() - 2], "\n [Exception] : boom");
  EXPECT_EQ(log->myLogQueue.size(), 40u);

  tw.stepFrames(1);
  ASSERT_EQ(gui(tw.world()).drawn(tw.world()).size(), 1u);
  EXPECT_EQ(gui(tw.world()).drawn(tw.world())[0].text, log->myLog);

  // A disabled log must stop listening, so the error that follows never reaches the queue.
  log->setEnabled(false);
  tw->log().error("unseen");
  EXPECT_NE(log->myLogQueue.back(), "\n [Error] : unseen");
}

TEST(Diagnostics, ScreenSizeLabelAndTestSpawner) {
  test::TestWorld tw;
  canvasScreen(tw.world()).width = 1080;
  canvasScreen(tw.world()).height = 1920;
  auto* label = tw->createObject("Label")->addComponent<Text>();
  auto* screen = tw->createObject("Screen")->addComponent<ScreenDataTest>();
  screen->text = label;
  tw.stepFrames(1);
  EXPECT_EQ(label->text(), "width:1080,height:1920");

  SceneObject* crate = tw->createTemplate("Crate");
  SceneObject* player = tw->createObject("Player");
  player->transform.localPosition = {1, 0, 2};
  player->transform.localRotation = quat::euler({0, 90, 0});  // facing +x
  // The template and the player are set before the batch ends, since the spawner makes its copy as
  // soon as it starts, with no frame stepped.
  auto batch = std::make_unique<World::Batch>(tw.world());
  auto* spawner = tw->createObject("Spawner")->addComponent<TestNew>();
  spawner->obj = crate;
  spawner->player = player;
  batch.reset();
  SceneObject* copy = tw->find("Crate");
  ASSERT_TRUE(copy);
  // The copy appears 5 units ahead of the player: facing +x from x = 1 gives x = 6, and z stays 2.
  EXPECT_NEAR(copy->transform.position().x, 6, 1e-4f);
  EXPECT_NEAR(copy->transform.position().z, 2, 1e-4f);
}

TEST(Diagnostics, TestMoverWalksJumpsAndFalls) {
  test::TestWorld tw;
  tw->createObject("ground")->addComponent<GroundCollider>();
  auto batch = std::make_unique<World::Batch>(tw.world());
  SceneObject* o = tw->createObject("Walker");
  o->transform.localPosition = {0, 1.2f, 0};
  o->addComponent<CharacterController>();
  auto* mover = o->addComponent<NewBehaviourScript>();
  batch.reset();
  // The walker starts above the ground and gets a second to land; the test stops here if it has
  // not, since the later steps begin from the ground.
  tw.stepSeconds(1);
  ASSERT_TRUE(o->getComponent<CharacterController>()->isGrounded());
  Input::of(tw.world()).setAxis("Vertical", 1);
  float z = o->transform.position().z;
  tw.stepSeconds(1);
  // A full forward axis moves the walker about 6 units in one second.
  EXPECT_NEAR(o->transform.position().z - z, 6, 0.3f);
  Input::of(tw.world()).setButton("Jump", true);
  // The button is down for a single frame. After another 0.2 s the walker must still be in the
  // air, with a vertical speed under 8.
  tw.stepFrames(1);
  Input::of(tw.world()).setButton("Jump", false);
  tw.stepSeconds(0.2);
  EXPECT_GT(o->transform.position().y, 1.5f);
  EXPECT_LT(mover->moveDirection.y, 8);
}

TEST(Diagnostics, RandomSoundPlaysOnceAtStart) {
  test::TestWorld tw;
  auto batch = std::make_unique<World::Batch>(tw.world());
  SceneObject* o = tw->createObject("Bird");
  auto* source = o->addComponent<AudioSource>();
  o->addComponent<RandomSoundFX>()->Sounds = {"tweet", "chirp", "caw"};
  // This object has no AudioSource, so the start must cope with having nothing to play on.
  tw->createObject("Mute")->addComponent<RandomSoundFX>()->Sounds = {"tweet"};
  batch.reset();
  // A whole second passes so that a repeated sound would show up as a second call.
  tw.stepSeconds(1);
  auto calls = source->callLog();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].clip == "tweet" || calls[0].clip == "chirp" || calls[0].clip == "caw");
}

TEST(Diagnostics, LinkPickupOpensOnlyWebAddressesAsARecordedCall) {
  test::TestWorld tw;
  std::vector<std::string> lines;
  Timeline::of(tw.world()).subscribe(
      [&](std::string_view k, std::string_view t) { lines.push_back(std::string(k) + " " + std::string(t)); });
  auto* link = tw->createObject("Flyer")->addComponent<LinkActive>();
  link->Link = "https://valkor.invalid/news";
  link->object().sendMessage("Pickup");
  // The last of these has an accepted scheme but contains a line break, which is enough to refuse
  // it.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "https://x/\nforged"}) {
    link->Link = bad;
    link->object().sendMessage("Pickup");
  }
  EXPECT_EQ(tw->app().openedUrls, (std::vector<std::string>{"https://valkor.invalid/news"}));
  // The subscriber collects every timeline line, so a single entry also shows that the refused
  // addresses left nothing there; they appear only in the log.
  EXPECT_EQ(lines, (std::vector<std::string>{"open-url https://valkor.invalid/news"}));
  EXPECT_TRUE(tw.logged("not opened"));
}

}  // namespace
}  // namespace valkor
