/*
 * Drives a hosted test match with simulated touches, keys and axes, and checks what reaches the
 * player's character, the HUD and the platform plugin. The shared fixture runs the match for 60
 * frames before a test body starts, then looks up the player, the button pad and the input
 * controller in the world. Pad, key and axis input for the match is set between frames and takes
 * effect when frames are stepped, while the result of MoveCommand is read straight after the call.
 * The drag test at the top needs no match, just a world and its input.
 */
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/input.h"
#include "engine/ui_rect.h"
#include "game/character/fps_controller.h"
#include "game/character/human_character.h"
#include "game/character/mobile_controller.h"
#include "game/character/mouse_lock.h"
#include "game/character/player_input_controller.h"
#include "game/content/builders.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/hud/button_pad.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/services.h"
#include "support/game_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The delta is the distance from controllerPositionTemp to the finger, and each call moves that
// point half of the way, so the result depends on how often it is called. The finger goes from y =
// 620 to 720 - 90 = 630; successive calls give 10, 5 and 2.5 while the point's x goes 600, 605,
// 607.5.
TEST(TouchScreenVal, TheLastTouchInTheAreaDecidesWithYFlippedAndABeginningGivesNoDelta) {
  test::TestWorld w;
  Input& in = Input::of(w.world());
  TouchScreenVal area;
  area.AreaTouch = {540, 0, 1280, 720};
  const float h = 720;
  in.touchBegin(1, {600, 100});
  EXPECT_EQ(area.OnDragDelta(w.world(), h), (vec2{})) << "a touch that just began gives zero";
  EXPECT_EQ(area.controllerPositionTemp, (vec2{600, 620}));
  w.stepFrames(1);
  in.touchMove(1, {610, 90});
  // next - temp = (10, 10) in flipped space; temp goes half way.
  EXPECT_EQ(area.OnDragDelta(w.world(), h), (vec2{10, 10}));
  EXPECT_EQ(area.controllerPositionTemp, (vec2{605, 625}));
  EXPECT_EQ(area.OnDragDelta(w.world(), h), (vec2{5, 5})) << "held still, the smoothing runs out";
  w.stepFrames(1);
  in.touchBegin(2, {100, 100});  // outside the area: ignored
  EXPECT_EQ(area.OnDragDelta(w.world(), h), (vec2{2.5f, 2.5f}));
  // Finger 1 is still down and would give (1.25, 1.25). Finger 3 takes over, and its fresh start
  // gives zero instead of a jump of almost 300 units.
  in.touchBegin(3, {900, 300});  // a later touch inside the area decides: it just began
  EXPECT_EQ(area.OnDragDelta(w.world(), h), (vec2{}));
  in.touchEnd(1);
  in.touchEnd(3);
  w.stepFrames(1);
  EXPECT_EQ(area.OnDragDelta(w.world(), h), (vec2{})) << "no touch in the area";
}

struct Controls : test::HostedMatch {
  // The tests read the player and its ground contact without a wait of their own, so this run has
  // to be long enough for both.
  Controls() { stepFrames(60); }
  // Null while there is no player manager or it has no playing character, so call it after the
  // match has spawned one.
  HumanCharacter* player() {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    return pm && pm->PlayingCharacter ? pm->PlayingCharacter->as<HumanCharacter>() : nullptr;
  }
  ButtonPad* pad() { return world().findObjectOfType<ButtonPad>(true); }
  PlayerInputController* input() { return world().findObjectOfType<PlayerInputController>(); }
  // A touch on pad button n, up again before the frame runs.
  void tapButton(int n) {
    // Finger numbers from 20 up keep a tap apart from finger 40, which a test holds down
    // separately.
    Input& in = Input::of(world());
    in.touchBegin(20 + n, content::kPadButtonAt(n));
    in.touchEnd(20 + n);
  }
};

TEST(InputController, APadPressShorterThanAFrameIsOneActionAndHeldIsGoneAfterIt) {
  Controls m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Motor->grounded);
  m.tapButton(6);  // next body state
  m.stepFrames(1);
  EXPECT_EQ(p->MovementIndex.get(), 1);
  // The frame that acted on the press has used it up. A press left standing would move the body
  // state on again in the five frames below.
  EXPECT_FALSE(m.pad()->pressed(6));
  EXPECT_FALSE(m.pad()->held(6));
  m.stepFrames(5);
  EXPECT_EQ(p->MovementIndex.get(), 1) << "one press, one step";
  // Held across frames until the finger is up.
  Input::of(m.world()).touchBegin(40, content::kPadButtonAt(2));
  m.stepFrames(3);
  EXPECT_TRUE(m.pad()->held(2));
  EXPECT_FALSE(m.pad()->pressed(2));
  Input::of(m.world()).touchEnd(40);
  m.stepFrames(1);
  EXPECT_FALSE(m.pad()->held(2));
}

TEST(InputController, SitInTheAirDoesNothingAndTheBodyStatesTurnRound) {
  Controls m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  auto* fps = p->getComponent<FPSController>();
  // Set by hand with Sit right after it, so no frame can restore the ground contact before the
  // call.
  p->Motor->grounded = false;
  fps->Sit();
  m.stepFrames(1);
  EXPECT_EQ(p->MovementIndex.get(), 0);
  p->Motor->grounded = true;
  for (int expect : {1, 2, 0}) {
    fps->Sit();
    m.stepFrames(1);
    EXPECT_EQ(p->MovementIndex.get(), expect);
  }
}

TEST(InputController, TheStickScalesTheWalkByTheSquareOfItsLengthCappedAtOne) {
  Controls m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  auto* fps = p->getComponent<FPSController>();
  const float speed = p->GetCurrentMoveSpeed();
  // The factor is the squared length, at most 1: (0.5, 0, 0) gives 0.25, while (3, 0, 4) has
  // length 5 and would give 25 without the cap. (0.3, 0, 0.4) also has length 0.5, so the
  // direction makes no difference.
  struct Case {
    vec3 stick;
    float length;
  } cases[] = {{{0.5f, 0, 0}, 0.25f}, {{0, 0, 1}, 1}, {{3, 0, 4}, 1}, {{0.3f, 0, 0.4f}, 0.25f}, {{}, 0}};
  for (const Case& k : cases) {
    fps->MoveCommand(k.stick, false);
    EXPECT_NEAR(p->Motor->inputMoveDirection.magnitude(), k.length * speed, 1e-4f);
  }
}

TEST(InputController, AJumpTakesOffOnlyFromTheGround) {
  Controls m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  auto* fps = p->getComponent<FPSController>();
  float ground = p->transform().position().y;
  fps->MoveCommand({}, true);
  m.stepFrames(10);
  EXPECT_GT(p->transform().position().y, ground + 0.1f);
  EXPECT_EQ(p->animator->getTrigger("Jump"), true);
  float up = p->transform().position().y;
  // The first jump's trigger is still set, so it is cleared here; otherwise a second take-off
  // could not be told from the first.
  p->animator->resetTrigger("Jump");
  fps->MoveCommand({}, true);  // in the air: no second take-off
  EXPECT_FALSE(p->animator->getTrigger("Jump"));
  m.stepFrames(120);
  EXPECT_NEAR(p->transform().position().y, ground, 0.08f) << "back on the ground, within the skin";
  EXPECT_LT(p->transform().position().y, up);
}

TEST(InputController, PauseAsksForTheAdvertisementOnEverySecondPauseAfterAFirstFinish) {
  Controls m;
  WorldScope s(m.world());
  ASSERT_TRUE(platform(m.world()).prefs->setInt("firstfinish", 1).ok());
  PlayerInputController* in = m.input();
  m.plugin().ready("105", "1");
  // Counts over the whole call log, so later checks compare against an earlier count.
  auto asked = [&] {
    int n = 0;
    for (auto& c : m.plugin().calls())
      if (!c.args.empty() && c.args[0] == "105") ++n;
    return n;
  };
  in->Pause();
  EXPECT_EQ(asked(), 0);
  // The pause toggles the in-game menu: the game stands still exactly while the menu is open.
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(m.world().time().timeScale, hud->IsPanelOpened("InGameMenu") ? 0 : 1);
  in->Pause();
  EXPECT_GE(asked(), 1);
  // The counter is back at 0 after the second pause, and the third makes it 1, which starts a new
  // pair without a request.
  EXPECT_EQ(in->count, 0);
  int afterSecond = asked();
  in->Pause();
  EXPECT_EQ(asked(), afterSecond);
  EXPECT_EQ(in->count, 1);
  m.world().time().timeScale = 1;
}

TEST(InputController, WithIsMobileThePadIsLeftToTheMobileScheme) {
  Controls m;
  WorldScope s(m.world());
  Valkor::of(m.world()).IsMobile = true;
  // The same tap moves the body state to 1 when IsMobile is off, so a state of 0 shows that the
  // pad was not acted on.
  m.tapButton(6);
  m.stepFrames(2);
  EXPECT_EQ(m.player()->MovementIndex.get(), 0);
}

TEST(InputController, TheMobileSchemeDrivesTheControllerFromTheNamedAxesAndButtons) {
  Controls m;
  WorldScope s(m.world());
  Valkor& v = Valkor::of(m.world());
  v.IsMobile = true;
  PlayerHUDCanvas* hud = v.Hud.get();
  // The shipped HUD has the mobile controls; the test content's does not.
  SceneObject* controls = m.world().createObject("MobileController", &hud->object());
  SceneObject* stick = m.world().createObject("Stick", controls);
  controls->addComponent<MobileController>();
  // Switched off at first, so that finding it active after the frames below shows the HUD turned
  // it on.
  controls->setActive(false);
  hud->MobileController = controls;
  m.stepFrames(3);  // switched on by the HUD, started, then the pointer lock sees mobile control
  EXPECT_TRUE(hud->MobileController->activeSelf()) << "on while the controls are";
  EXPECT_TRUE(stick->activeSelf());
  EXPECT_TRUE(MouseLock::of(m.world()).IsMobileControl);
  EXPECT_FALSE(MouseLock::of(m.world()).MouseLocked) << "mobile control keeps the pointer free";
  HumanCharacter* p = m.player();
  vec3 start = p->transform().position();
  Input::of(m.world()).setAxis("Vertical", 1);
  m.stepFrames(60);
  EXPECT_GT(distance(p->transform().position(), start), 2.f);
  Input::of(m.world()).setAxis("Vertical", 0);
}

TEST(InputController, OutPlaneShowsTheTipAndSendsTheTutorialEventOncePerProfile) {
  Controls m;
  WorldScope s(m.world());
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  auto events = [&] {
    int n = 0;
    for (auto& c : m.plugin().calls())
      for (auto& a : c.args)
        if (a == "tutorial_complete") ++n;
    return n;
  };
  m.input()->OutPlane();
  EXPECT_EQ(events(), 1);
  EXPECT_EQ(platform(m.world()).prefs->getInt("FirstPlane"), 1);
  ASSERT_TRUE(hud->outPlanebtn);
  EXPECT_FALSE(hud->outPlanebtn->activeSelf());
  m.input()->OutPlane();
  EXPECT_EQ(events(), 1);
}

TEST(InputController, EscapeTogglesTheInGameMenuDuringAMatch) {
  Controls m;
  WorldScope s(m.world());
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  ASSERT_TRUE(Valkor::of(m.world()).gameManager->IsPlaying);
  Input::of(m.world()).setKey(Key::Escape, true);
  m.stepFrames(3);
  EXPECT_TRUE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_FALSE(hud->controls) << "an open panel without LockMouse suspends the controls";
  // The key has been down since the menu opened. It is let go and pressed again between two frames
  // to make a new press.
  Input::of(m.world()).setKey(Key::Escape, false);
  Input::of(m.world()).setKey(Key::Escape, true);
  m.stepFrames(1);
  EXPECT_FALSE(hud->IsPanelOpened("InGameMenu"));
}

}  // namespace
}  // namespace valkor
