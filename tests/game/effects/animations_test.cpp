// Material and widget animations: the flow material's rates and properties, the wiggle, the
// out-of-plane button's pulse and tip, pausing through the holds, the SDK-gated element, the
// touch turn and the spinners, the collision sound.

#include <gtest/gtest.h>

#include "engine/audio_source.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui_controls.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "platform/services.h"
#include "game/core/valkor.h"
#include "game/effects/bound_fx.h"
#include "game/effects/change_local_scale.h"
#include "game/effects/change_time_scale.h"
#include "game/effects/circle.h"
#include "game/effects/rotate_effect.h"
#include "game/effects/rotate_me.h"
#include "game/effects/rotate_model.h"
#include "game/effects/rotation.h"
#include "game/effects/set_flow_tex_material.h"
#include "game/effects/show_or_hide.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// An angle in (-180, 180].
float signedAngle(float a) { return a > 180 ? a - 360 : a; }

// The rates are the sprite's share of its atlas: width 100 / 200 = 0.5 and height 50 / 100 = 0.5,
// with offsets 50 / 200 = 0.25 and 25 / 100 = 0.25.
TEST(FlowMaterial, ImageGetsItsOwnMaterialWithTheSpritesPlaceInItsAtlas) {
  test::TestWorld tw;
  auto atlas = std::make_shared<Texture>();
  atlas->width = 200;
  atlas->height = 100;
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = atlas;
  sprite->x = 50;
  sprite->y = 25;
  sprite->width = 100;
  sprite->height = 50;
  // The batch holds back the start of the new components until it is released, so the flow
  // component finds its picture, texture and tiling already set.
  auto batch = std::make_unique<World::Batch>(tw.world());
  SceneObject* o = tw->createObject("Button");
  auto* image = o->addComponent<Image>();
  image->picture = sprite;
  auto* flow = o->addComponent<SetFlowTexMaterial>();
  flow->flowTex = "flow";
  flow->tiling = {2, 3};
  batch.reset();
  tw.stepFrames(1);
  ASSERT_TRUE(image->material);
  EXPECT_EQ(image->material->shader, "Hidden/AddFlowTex");
  EXPECT_EQ(flow->widthRate, 0.5f);
  EXPECT_EQ(flow->heightRate, 0.5f);
  EXPECT_EQ(flow->xOffsetRate, 0.25f);
  EXPECT_EQ(flow->yOffsetRate, 0.25f);
  // The second and third separators are full-width commas, so the expected text must keep them
  // exactly as they are.
  EXPECT_TRUE(tw.logged(" widthRate0.5, heightRate0.5， xOffsetRate0.25， yOffsetRate0.25"));
  const Material& m = *image->material;
  EXPECT_EQ(m.getTexture("_FlowTex"), "flow");
  EXPECT_EQ(m.getVector("_Tiling"), (vec4{2, 3, 0, 0}));
  EXPECT_EQ(m.getFloat("_MoveSpeed"), 2);
  EXPECT_EQ(m.getFloat("_AmScale"), 0.05f);
  EXPECT_EQ(m.getFloat("_XOffset"), 0.25f);
  EXPECT_EQ(m.getFloat("_ClipSoftX"), 10);
  EXPECT_EQ(m.getFloat("_ClipSoftY"), 10);
  EXPECT_EQ(m.getFloat("_Width"), 1);
  // The speed is changed after the start, and the next frame must carry it into the material that
  // m already refers to.
  flow->speed = 5;
  tw.stepFrames(1);
  EXPECT_EQ(m.getFloat("_MoveSpeed"), 5);
}

// Without a sprite there is no atlas to measure, so the rates stay at 1, 1, 0, 0, which means the
// whole texture with no offset. They are written into the material the graphic already has, and
// its shader is left alone.
TEST(FlowMaterial, AGraphicThatIsNotAnImageKeepsItsMaterialAndTheRates) {
  test::TestWorld tw;
  auto batch = std::make_unique<World::Batch>(tw.world());
  SceneObject* o = tw->createObject("Label");
  auto* text = o->addComponent<Text>();
  auto existing = std::make_shared<Material>("UI/Default");
  text->material = existing;
  auto* flow = o->addComponent<SetFlowTexMaterial>();
  batch.reset();
  tw.stepFrames(1);
  EXPECT_EQ(text->material, existing);
  EXPECT_EQ(existing->shader, "UI/Default");
  EXPECT_EQ((std::vector<float>{flow->widthRate, flow->heightRate, flow->xOffsetRate, flow->yOffsetRate}),
            (std::vector<float>{1, 1, 0, 0}));
  EXPECT_EQ(existing->getFloat("_WidthRate"), 1);
  EXPECT_EQ(existing->getFloat("_YOffset"), 0);
}

// A round swings to -10 degrees by 0.1 s, to +10 by 0.3 s and back to 0 by 0.45 s, then rests
// until 2.4 s. The checks add up to 1.95 s, inside the rest, and then 2.45 s, which is 0.05 s into
// the next swing.
TEST(Widgets, WiggleTurnsAndRestsForEverUntilDisabled) {
  test::TestWorld tw;
  auto* wiggle = tw->createObject("Icon")->addComponent<RotateEffect>();
  // Euler angles may come back as 350 instead of -10, so the angle is made signed before it is
  // compared.
  auto z = [&] { return signedAngle(wiggle->transform().localRotation.eulerAngles().z); };
  tw.stepSeconds(0.1);
  EXPECT_NEAR(z(), -10, 1.5f);
  tw.stepSeconds(0.2);
  EXPECT_NEAR(z(), 10, 1.5f);
  tw.stepSeconds(0.15);
  EXPECT_NEAR(z(), 0, 0.5f);
  tw.stepSeconds(1.5);
  EXPECT_NEAR(z(), 0, 0.01f);
  tw.stepSeconds(0.5);  // a round is 2.4 s: the next one has begun
  EXPECT_LT(z(), -3);
  wiggle->setEnabled(false);
  tw.stepSeconds(1);
  // The angle is sampled a second after disabling, so the test asks that the icon comes to rest,
  // not that it freezes on the very frame it is disabled.
  float at = z();
  tw.stepSeconds(3);
  EXPECT_EQ(z(), at);
}

// A world with a HUD, its hidden tip and the out-of-plane button, shared by the two tests below.
struct PlaneButton {
  test::TestWorld tw;
  SceneObject* tip = nullptr;
  SceneObject* button = nullptr;
  ChangeLocalScale* pulse = nullptr;

  // A stored FirstPlane of 0 is a profile that has yet to leave the plane and gets the tip; with 1
  // the tip stays hidden.
  explicit PlaneButton(int firstPlane) {
    (void)platform(tw.world()).prefs->setInt("FirstPlane", firstPlane);
    tip = tw->createObject("outPlaneTip");
    tip->setActive(false);
    auto* hud = tw->createObject("Hud")->addComponent<PlayerHUDCanvas>();
    hud->outPlaneTip = tip;
    // The HUD is created before the batch, so it is already live when the button starts. The batch
    // ends with the constructor, after the Button and CanvasGroup that the pulse works on have
    // been added.
    auto batch = tw->batch();
    button = tw->createObject("outPlanebtn");
    button->addComponent<Button>();
    button->addComponent<CanvasGroup>();
    pulse = button->addComponent<ChangeLocalScale>();
  }
  float alpha() { return button->getComponent<CanvasGroup>()->alpha; }
  bool interactable() { return button->getComponent<Button>()->interactable; }
};

// One frame plus 7.9 s stays short of the eight-second wait, and another 0.2 s passes it. Until
// then the button is transparent and cannot be pressed.
TEST(Widgets, OutOfPlaneButtonWaitsEightSecondsThenPulses) {
  PlaneButton b(0);
  b.tw.stepFrames(1);
  EXPECT_EQ(b.alpha(), 0);
  EXPECT_FALSE(b.interactable());
  EXPECT_EQ(b.button->transform.localScale, (vec3{0.9f, 0.9f, 0}));
  b.tw.stepSeconds(7.9);
  EXPECT_FALSE(b.pulse->canClick);
  EXPECT_FALSE(b.tip->activeSelf());
  b.tw.stepSeconds(0.2);
  EXPECT_TRUE(b.pulse->canClick);
  EXPECT_EQ(b.alpha(), 1);
  EXPECT_TRUE(b.tip->activeSelf()) << "a profile that never left the plane sees the tip";
  // The limits start outside the pulse's range on the wrong sides, so the first sample replaces
  // both. The 200 frames have to be long enough for the scale to reach both 0.9 and 1.1.
  float lo = 2, hi = 0;
  for (int i = 0; i < 200; ++i) {
    b.tw.stepFrames(1);
    lo = std::min(lo, b.button->transform.localScale.x);
    hi = std::max(hi, b.button->transform.localScale.x);
  }
  EXPECT_NEAR(lo, 0.9f, 0.005f);
  EXPECT_NEAR(hi, 1.1f, 0.005f);
  EXPECT_EQ(b.button->transform.localScale.x, b.button->transform.localScale.y);
  // Disabling must undo what the wait switched on: the click flag is cleared and the tip is hidden
  // again.
  b.pulse->setEnabled(false);
  EXPECT_FALSE(b.pulse->canClick);
  EXPECT_FALSE(b.tip->activeSelf());
}

// Disabling does not cancel a call that is already waiting. The first enable's call is due at 8 s
// and the second's, made at 4 s, at 12 s; the checks fall at 8.1 s and 12.1 s.
TEST(Widgets, OutOfPlaneButtonEnabledTwiceSchedulesTwoCalls) {
  PlaneButton b(1);
  b.tw.stepSeconds(4);
  b.pulse->setEnabled(false);
  b.pulse->setEnabled(true);
  b.tw.stepSeconds(4.1);
  EXPECT_TRUE(b.pulse->canClick) << "the first enable's call";
  // Cleared by hand so that a true value at 12.1 s can only come from the second call.
  b.pulse->canClick = false;
  b.tw.stepSeconds(4);
  EXPECT_TRUE(b.pulse->canClick) << "the second enable's call";
  EXPECT_FALSE(b.tip->activeSelf()) << "the profile left the plane before";
}

TEST(Widgets, PausingPanelsHoldTheGameUntilTheLastOneCloses) {
  test::TestWorld tw;
  auto* a = tw->createObject("Offer")->addComponent<ChangeTimeScale>();
  auto* b = tw->createObject("Menu")->addComponent<ChangeTimeScale>();
  EXPECT_EQ(tw->time().timeScale, 0);
  // Deactivating the object has to give up its hold just as disabling the component does further
  // down.
  a->object().setActive(false);
  EXPECT_EQ(tw->time().timeScale, 0) << "the menu still holds the pause";
  b->setEnabled(false);
  EXPECT_EQ(tw->time().timeScale, 1);
  PauseHolds& holds = PauseHolds::of(tw.world());
  // Holds go by name and are not counted: holding "x" twice needs one release, and releasing "y",
  // which holds nothing, changes nothing.
  holds.hold(tw.world(), "x");
  holds.hold(tw.world(), "x");
  holds.release(tw.world(), "y");
  EXPECT_EQ(tw->time().timeScale, 0);
  holds.release(tw.world(), "x");
  EXPECT_EQ(tw->time().timeScale, 1);
  EXPECT_FALSE(holds.paused());
}

// A leading 1 is not enough: "1,3" passes but "11" does not. Spaces are not trimmed either, so "
// 1" hides the element.
TEST(Widgets, SdkGatedElementStaysOnlyWhenPlacement59IsReady) {
  struct Case {
    const char* answer;
    bool stays;
  } cases[] = {{"1", true}, {"1,3", true}, {"0", false}, {"", false}, {"11", false}, {" 1", false}};
  for (auto& c : cases) {
    test::TestWorld tw;
    auto fake = test::installFakePlugin(tw.world());
    // The bridge and its answer must be in place before the gated element is added, because the
    // element decides while it is being added; no frame is stepped before the check.
    tw->createObject("Bridge")->addComponent<UnityCallSDK>();
    fake->ready("59", c.answer);
    auto* gated = tw->createObject("Double")->addComponent<ShowOrHide>();
    EXPECT_EQ(gated->object().activeSelf(), c.stays) << c.answer;
  }
}

// A sideways move of 100 pixels turns the model 10 degrees, or 0.1 degree a pixel. Turning about
// the downward axis makes that -10, which reads as 350.
TEST(Widgets, TouchTurnsTheModelOnlyWithExactlyOneTouch) {
  test::TestWorld tw;
  auto* model = tw->createObject("Model")->addComponent<RotateModel>();
  Input& in = Input::of(tw.world());
  in.touchBegin(0, {10, 10});
  tw.stepFrames(1);
  in.touchMove(0, {110, 15});
  tw.stepFrames(1);
  EXPECT_NEAR(model->transform().eulerAngles().y, 350, 0.01f) << "10 degrees about the downward axis";
  in.touchBegin(1, {300, 300});
  tw.stepFrames(1);
  // The first finger moves another 100 pixels, which would bring the angle to 340 if it still
  // counted.
  in.touchMove(0, {210, 15});
  in.touchMove(1, {350, 300});
  tw.stepFrames(1);
  EXPECT_NEAR(model->transform().eulerAngles().y, 350, 0.01f) << "two touches turn nothing";
}

TEST(Widgets, SpinnersTurnOnGameTimeExceptTheUnscaledOne) {
  test::TestWorld tw;
  auto* spin = tw->createObject("Spin")->addComponent<Rotation>();
  spin->Axis = {0, 90, 0};
  auto* circle = tw->createObject("Circle")->addComponent<Circle>();
  auto* me = tw->createObject("Me")->addComponent<rotateMe>();
  tw.stepSeconds(1);
  EXPECT_NEAR(spin->transform().eulerAngles().y, 90, 1);
  EXPECT_NEAR(circle->transform().eulerAngles().z, 30, 0.6f);
  EXPECT_NEAR(me->count, 30, 0.6f);
  tw->time().timeScale = 0;
  // One frame passes at time scale 0 before the starting values are read, so nothing left from the
  // running game gets into the comparison.
  tw.stepFrames(1);
  float y = spin->transform().eulerAngles().y, z = circle->transform().eulerAngles().z;
  float count = me->count, meZ = me->transform().eulerAngles().z;
  tw.stepSeconds(1);
  EXPECT_EQ(spin->transform().eulerAngles().y, y);
  EXPECT_EQ(circle->transform().eulerAngles().z, z);
  // The counter runs on unscaled time and gains about 30 in a second, paused or not, so its growth
  // is compared rather than its total.
  EXPECT_NEAR(me->count - count, 30, 0.6f) << "it keeps turning while paused";
  EXPECT_NE(me->transform().eulerAngles().z, meZ);
}

TEST(Widgets, CollisionPlaysOneOfTheSounds) {
  test::TestWorld tw;
  auto batch = std::make_unique<World::Batch>(tw.world());
  SceneObject* o = tw->createObject("Can");
  auto* source = o->addComponent<AudioSource>();
  auto* fx = o->addComponent<BoundFX>();
  fx->Sounds = {"clank", "bonk"};
  batch.reset();
  tw.stepFrames(1);
  // The handler is called directly, so no bodies have to meet. With an even choice between two
  // sounds, all 20 calls would pick the same one about once in 500,000 runs.
  for (int i = 0; i < 20; ++i) fx->onCollisionEnter(Collision{});
  auto calls = source->callLog();
  ASSERT_EQ(calls.size(), 20u);
  int clanks = 0;
  for (auto& c : calls) {
    EXPECT_TRUE(c.clip == "clank" || c.clip == "bonk");
    clanks += c.clip == "clank";
  }
  EXPECT_GT(clanks, 0);
  EXPECT_LT(clanks, 20);
  // With no sounds to choose from, a collision must play nothing, so the log stays at 20 calls.
  fx->Sounds.clear();
  fx->onCollisionEnter(Collision{});
  EXPECT_EQ(source->callLog().size(), 20u);
}

}  // namespace
}  // namespace valkor
