/*
 * Checks how the cameras turn input and character state into a position and a view, and how an
 * interaction ray finds what a player points at. The orbit and fly cameras run in a bare world:
 * set input, step a frame, compare positions. The view, wall and spectator tests use a hosted
 * match stepped until the player's character exists, then change that character or the match
 * controller and step again. The interaction test pairs a host with a joined client: the client
 * sends a direction, the host casts the ray and a Pickup counts the hits.
 */
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "game/character/angle_clamp.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/fps_fly_camera.h"
#include "game/character/human_character.h"
#include "game/character/orbit_camera.h"
#include "game/character/player_view.h"
#include "game/character/spectre_camera.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "support/game_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// An angle beyond a full turn is first brought back by one turn, then held between the limits:
// -400 becomes -40, which lies within -60 to 60. Just one turn is taken off, so 720 becomes 360
// and not 0.
TEST(Cameras, TheAngleClamp) {
  struct Case {
    float angle, min, max, expect;
  } cases[] = {{-370, -360, 360, -10}, {370, -360, 360, 10}, {100, -20, 80, 80}, {-30, -20, 80, -20},
               {-400, -60, 60, -40}, {30, -20, 80, 30},      {720, -360, 360, 360}};
  for (const Case& c : cases) EXPECT_EQ(ClampAngle(c.angle, c.min, c.max), c.expect) << c.angle;
}

TEST(Cameras, TheOrbitPitchStaysWithinItsLimitsAndTheYawSpeedGrowsWithDistance) {
  test::TestWorld w;
  SceneObject* target = w->createObject("Target");
  target->transform.localPosition = {5, 0, 5};
  auto* orbit = w->createObject("Orbit")->addComponent<OrbitCamera>();
  orbit->Target = target;
  w.stepFrames(1);
  // Negative vertical input raises the pitch, so this pushes y towards its upper limit.
  orbit->Aim({0, -100});  // far beyond 80 degrees up
  w.stepFrames(1);
  EXPECT_EQ(orbit->y, 80);
  vec3 off = orbit->transform().position() - target->transform.position();
  EXPECT_NEAR(off.magnitude(), orbit->distance, 1e-4f);
  float x0 = orbit->x;
  orbit->distance = 10;
  // Aim changes the yaw at once, without a frame. One unit of input at distance 10 turns it by 1 *
  // 120 * 10 * 0.02 = 24 degrees.
  orbit->Aim({1, 0});
  EXPECT_NEAR(orbit->x - x0, 1 * 120 * 10 * 0.02f, 1e-4f);
}

TEST(Cameras, TheFlyCameraDoublesItsSpeedFromTheFrameAfterShiftWentDown) {
  test::TestWorld w;
  auto* fly = w->createObject("Fly")->addComponent<FPSFlyCamera>();
  Input& in = Input::of(w.world());
  in.setAxis("Vertical", 1);
  // The camera starts at the origin, so its z after this frame is the length of one single-speed
  // step, the unit for both comparisons below.
  w.stepFrames(1);
  float one = fly->transform().position().z;
  in.setKey(Key::LeftShift, true);
  w.stepFrames(1);
  float two = fly->transform().position().z;
  w.stepFrames(1);
  float three = fly->transform().position().z;
  EXPECT_NEAR(two - one, one, 1e-5f) << "the frame Shift went down still moves at single speed";
  EXPECT_NEAR(three - two, 2 * one, 1e-5f);
}

struct View : test::HostedMatch {
  // Gives the host's character time to appear, as player() returns null until the player manager
  // has one.
  View() { stepFrames(60); }
  HumanCharacter* player() {
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    return pm && pm->PlayingCharacter ? pm->PlayingCharacter->as<HumanCharacter>() : nullptr;
  }
};

TEST(Cameras, TheMatchsViewTypeOverridesASwitchAndTheTimelineTellsTheChange) {
  View m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  auto* view = p->getComponent<PlayerView>();
  // The match controller hands its allowed view type to the settings every frame.
  NetworkGameplayManager* gm = m.session().controller();
  gm->View = GameView::FPS;
  // Asks for the other view while the match allows first person alone. The next frame must put the
  // view back.
  view->SwithView();
  m.stepFrames(1);
  EXPECT_EQ(view->View, PlayerViewType::FirstVeiw);
  EXPECT_FALSE(view->FPSCamera->IsThirdView);
  gm->View = GameView::TPS;
  m.stepFrames(1);
  EXPECT_EQ(view->View, PlayerViewType::ThirdView);
  EXPECT_TRUE(view->FPSCamera->IsThirdView);
  // With both views allowed the player's own switch counts again, here from third person back to
  // first.
  gm->View = GameView::Both;
  view->SwithView();
  m.stepFrames(1);
  EXPECT_EQ(view->View, PlayerViewType::FirstVeiw);
  // One line for each change that lasted. The switch overridden under FPS was undone before the
  // frame ended and left no line, so neither count reaches 2.
  EXPECT_EQ(m.count("view ThirdView"), 1);
  EXPECT_EQ(m.count("view FirstVeiw"), 1);
}

TEST(Cameras, TheThirdPersonCameraStopsAtAWallButNotAtTheCharactersOwnColliders) {
  View m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  m.session().controller()->View = GameView::Both;
  auto* view = p->getComponent<PlayerView>();
  view->View = PlayerViewType::ThirdView;
  FPSCamera* rig = view->FPSCamera.get();
  SceneObject* cam = &rig->MainCamera->object();
  // The camera moves to its third-person offset over several frames, so it gets a second to settle
  // at 1 to the right and 2 behind.
  m.stepFrames(60);
  vec3 offset = cam->transform.localPosition;
  EXPECT_NEAR(offset.x, 1, 1e-3f);
  EXPECT_NEAR(offset.z, -2, 1e-3f);
  // One of the character's own colliders right behind the rig: the camera keeps its offset.
  SceneObject* own = m.world().createObject("Backpack", &p->object());
  // One to the right and one behind the rig, halfway along the camera's two units of distance.
  // Anything that blocks the camera here would pull it in.
  own->transform.localPosition = rig->transform().localPosition + vec3{1, 0, -1};
  own->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.2f};
  m.stepFrames(5);
  EXPECT_NEAR(cam->transform.localPosition.z, -2, 1e-3f);
  // A wall of the map there instead: the camera sits on its surface.
  own->setActive(false);
  SceneObject* wall = m.world().createObject("Wall");
  wall->transform.localPosition = rig->transform().position() + rig->transform().right() * 1.f - rig->transform().forward() * 1.f;
  wall->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.2f};
  m.stepFrames(1);
  // The wall's centre lies 1 behind the rig and the wall is 0.2 thick, so the face towards the rig
  // is at -1 + 0.1 = -0.9. The half thickness fits because the unrotated box and the rig are both
  // lined up with the z axis.
  float wallFace = dot(wall->transform.position() - rig->transform().position(), rig->transform().forward()) + 0.1f;
  EXPECT_NEAR(dot(cam->transform.position() - rig->transform().position(), rig->transform().forward()), wallFace, 1e-3f);
  // Invert the side: the offset moves to the left.
  wall->setActive(false);
  p->getComponent<FPSController>()->SwithSideView();
  m.stepFrames(60);
  EXPECT_NEAR(cam->transform.localPosition.x, -1, 1e-3f);
}

TEST(Cameras, TheSpectatorCameraIsOffWhileThePlayerLivesAndTurnsToItsDeadBody) {
  View m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  SpectreCamera* spectre = m.world().findObjectOfType<SpectreCamera>();
  ASSERT_NE(spectre, nullptr);
  auto* cam = spectre->getComponent<Camera>();
  PlayerManager* pm = Valkor::of(m.world()).playerManager.get();
  EXPECT_EQ(pm->Spectre.get(), spectre);
  EXPECT_FALSE(cam->enabled());
  EXPECT_TRUE(p->spectreThis);
  EXPECT_EQ(spectre->LookAtPosition, p->transform().position());
  SceneObject* body = m.world().createObject("Body");
  body->transform.localPosition = {30, 0, 40};
  // Sets the look-at object at once, while the camera is still off. The camera comes on when the
  // character is no longer alive, in the frames stepped below.
  p->OnDeadBodySpawned(body);
  EXPECT_EQ(spectre->LookAtObject.get(), body);
  p->IsAlive = false;
  m.stepFrames(30);
  EXPECT_TRUE(cam->enabled());
  vec3 at = spectre->transform().position();
  // The camera stands at the body plus its own offset, so the check holds for any PositionOffset.
  EXPECT_NEAR(at.x, 30 + spectre->PositionOffset.x, 1e-3f);
  EXPECT_NEAR(at.z, 40 + spectre->PositionOffset.z, 1e-3f);
  // This switches off the spectator component itself, at once and without a frame, not just its
  // camera.
  pm->SpectreMode(true);
  EXPECT_FALSE(spectre->enabled());
}

// Records the interactions that reach it.
struct Pickup : Component {
  VALKOR_COMPONENT(Pickup, Component)
 public:
  int picked = 0;
  SceneObject* by = nullptr;
  // The argument the game's receivers take (items, doors, storages).
  void onPick(Ref<SceneObject> who) {
    ++picked;
    by = who.get();
  }
  // Binds onPick to the message name the interaction sends. Without this entry the ray could hit
  // the item and the count would stay 0.
  static void describe(Ops<Pickup>& ops) { ops.message("Pickup", &Pickup::onPick); }
};

TEST(Interaction, TheRayStartsAtTheServersOwnRayPointerOnlyTheDirectionIsTheSenders) {
  test::HostedMatch host;
  test::JoinedClient client(host);
  host.stepFrames(5);
  client.stepBoth(20);
  client.requestSpawn();
  CharacterSystem *mine = nullptr, *onHost = nullptr;
  // The same character exists twice: the client's copy is its own, the host's copy belongs to
  // someone else. The loop steps both sides until each copy is there, for at most 300 frames.
  for (int f = 0; f < 300 && !(mine && onHost); ++f) {
    client.stepBoth(1);
    for (HumanCharacter* c : client.world().findObjectsOfType<HumanCharacter>())
      if (c->IsMine) mine = c;
    for (HumanCharacter* c : host.world().findObjectsOfType<HumanCharacter>())
      if (!c->IsMine) onHost = c;
  }
  ASSERT_TRUE(mine && onHost);
  client.stepBoth(60);
  WorldScope hs(host.world());
  vec3 eye = onHost->RayPointer->transform.position();
  // Items are made in the host's world alone, since that is where the ray is cast.
  auto place = [&](vec3 at) {
    SceneObject* o = host.world().createObject("Item");
    o->transform.localPosition = at;
    o->addComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
    return o->addComponent<Pickup>();
  };
  Pickup* near = place(eye + vec3{2, 0, 0});
  Pickup* far = place(eye + vec3{40, 0, 40});  // where a forged origin would have been
  // Sends the command from the client's world and steps both sides so that it arrives and runs on
  // the host. The inner scope ends with each call, which makes the host's world current again for
  // the checks.
  auto interact = [&](vec3 dir) {
    WorldScope s(client.world());
    mine->command(&CharacterSystem::CmdInteract, dir);
    client.stepBoth(3);
  };
  interact({0, 0, 1});  // nothing that way within reach
  EXPECT_EQ(near->picked + far->picked, 0);
  // The length of the vector must not add reach; (5, 0, 0) counts as (1, 0, 0) and finds the item
  // 2 away.
  interact({5, 0, 0});  // normalised
  EXPECT_EQ(near->picked, 1);
  EXPECT_EQ(near->by, &onHost->object());
  // Points straight at the far item, but that lies about 56.6 from the eye (40 times the root of
  // 2), out of reach.
  interact({1, 0, 1});
  // A vector with a NaN part or of zero length gives no direction, so neither this call nor the
  // next may pick anything.
  interact({std::nanf(""), 0, 1});
  interact({0, 0, 0});
  EXPECT_EQ(far->picked, 0);
  EXPECT_EQ(near->picked, 1);
}

}  // namespace
}  // namespace valkor
