#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/audio_source.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "game/character/character_motor.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/orbit_camera.h"
#include "game/character/player_view.h"
#include "game/character/spectre_camera.h"
#include "game/character/human_character.h"
#include "game/content/builders.h"
#include "game/items/character_item_droper.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"

namespace valkor::content {

void addCharacterParts(World&, SceneObject* c, const WorldData& wd) {
  c->tag = "Player";
  c->addComponent<NetIdentity>();
  c->addComponent<Animator>();
  c->addComponent<AudioSource>();
  auto* cc = c->addComponent<CharacterController>();
  cc->radius = wd.characterRadius;
  cc->height = wd.characterHeight;
  cc->center = {0, wd.characterHeight / 2, 0};
  auto* motor = c->addComponent<CharacterMotor>();
  motor->TerminalFallSpeed = wd.terminalFallSpeed;
  c->addComponent<CharacterDriver>();
}

void addSkyDriving(World& w, SceneObject* c, const WorldData& wd) {
  SceneObject* chute = w.createObject("Parachute", c);
  chute->setActive(false);
  chute->addComponent<Renderer>();
  auto* sky = c->addComponent<CharacterSkyDriving>();
  sky->Parachute = chute;
  sky->UpForce = wd.upForce;
  sky->TimeReleaseParachute = wd.timeReleaseParachute;
}

void buildCharacterTemplates(World& w, Built& built) {
  SceneObject* body = w.createTemplate("PlayerDeadBody");
  body->tag = "Finish";
  built.deadBody = body;

  const WorldData& wd = built.data.world;
  SceneObject* player = w.createTemplate(kPlayerTemplate);
  addCharacterParts(w, player, wd);
  auto* human = player->addComponent<HumanCharacter>();
  human->DeadReplacement = body;
  human->mapHalfSize = built.data.map.halfSize;
  addSkyDriving(w, player, wd);
  addInventory(w, player, built, built.data.items.playerStarterItems);
  player->addComponent<CharacterItemDroper>()->Backpack = built.backpack;
  addViewParts(w, player, built);
}

void addViewParts(World& w, SceneObject* c, Built& built) {
  if (!built.freeCamera) {
    SceneObject* free = w.createTemplate("FreeCamera");
    free->addComponent<Camera>();
    free->addComponent<OrbitCamera>();
    built.freeCamera = free;
  }
  SceneObject* rigObject = w.createObject("FPSCamera", c);
  rigObject->transform.localPosition = BodyStatePreset{}.FPSCamOffset;
  auto* rig = rigObject->addComponent<FPSCamera>();
  SceneObject* cam = w.createObject("MainCamera", rigObject);
  rig->MainCamera = cam->addComponent<Camera>();
  rig->MainCamera->fieldOfView = 40;
  rig->FPSItemView = w.createObject("FPSItemView", rigObject);
  rig->RayPointer = w.createObject("RayPointer", rigObject);
  auto* character = c->getComponent<CharacterSystem>();
  character->RayPointer = rig->RayPointer;
  auto* view = c->addComponent<PlayerView>();
  view->FPSCamera = rig;
  view->FreeCamera = built.freeCamera;
  c->addComponent<FPSController>();
}

void addSpectatorCamera(World& w, const Built&) {
  SceneObject* o = w.createObject("SpectreCamera");
  o->transform.localPosition = {0, 20, -20};
  auto* cam = o->addComponent<Camera>();
  cam->setEnabled(false);
  auto* ears = o->addComponent<AudioListener>();
  ears->setEnabled(false);
  o->addComponent<SpectreCamera>()->audioList = ears;
}

}  // namespace valkor::content
