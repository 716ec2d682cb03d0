/*
 * Puts together the player's character template, the dead body that replaces it, the free camera,
 * and a spectator camera with its own listener. buildCharacterTemplates sets the order: base parts
 * first, then HumanCharacter, because the hit zones and the view parts look that component up as
 * DamageManager and CharacterSystem. Sizes and speeds come from the WorldData inside Built, and
 * the dead body and free camera templates are left in the same Built for other build steps.
 */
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
#include "game/character/hit_mark.h"
#include "game/character/human_character.h"
#include "game/content/builders.h"
#include "game/items/character_item_droper.h"
#include "game/weapons/character_foot_step.h"
#include "game/weapons/fps_ray_active.h"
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
  // Half the height puts the capsule's foot at the object's origin: a height of 2 gives a centre
  // at y = 1 and a capsule from 0 to 2.
  cc->center = {0, wd.characterHeight / 2, 0};
  auto* motor = c->addComponent<CharacterMotor>();
  motor->TerminalFallSpeed = wd.terminalFallSpeed;
  c->addComponent<CharacterDriver>();
  c->addComponent<FPSRayActive>();
  auto* steps = c->addComponent<CharacterFootStep>();
  steps->FoodSteps = {"footstep.0", "footstep.1", "footstep.2"};
}

// The hit zones of a character: body parts with a collider and a HitMark that feed the character's
// damage, untagged, so that shots skip the root's "Player" capsule and find them. Called once the
// character class is on the object.
void addHitZones(World& w, SceneObject* c, const WorldData& wd) {
  auto* damage = c->getComponent<DamageManager>();
  float h = wd.characterHeight;
  float r = wd.characterRadius;
  struct Zone {
    const char* name;
    float mult;
    float centre;  // of the height
    float height;  // of the height
    float radius;  // of the radius
  };
  // With a height of 2 the head spans y 1.6 to 1.92, the body 0.8 to 1.6 and the legs 0 to 0.88,
  // so legs and body overlap a little. The radius factors stay below 1, which keeps the zones
  // narrower than the root capsule.
  const Zone zones[] = {{"HitHead", 1.6f, 0.88f, 0.16f, 0.5f}, {"HitBody", 1.f, 0.6f, 0.4f, 0.9f}, {"HitLegs", 0.75f, 0.22f, 0.44f, 0.7f}};
  for (const Zone& z : zones) {
    SceneObject* o = w.createObject(z.name, c);
    auto* shape = o->addComponent<CapsuleCollider>();
    shape->center = {0, h * z.centre, 0};
    shape->height = h * z.height;
    shape->radius = r * z.radius;
    auto* mark = o->addComponent<HitMark>();
    mark->DamageManage = damage;
    mark->DamageMult = z.mult;
  }
}

void addSkyDriving(World& w, SceneObject* c, const WorldData& wd) {
  SceneObject* chute = w.createObject("Parachute", c);
  // Starts inactive, so a new character shows no parachute; CharacterSkyDriving keeps the pointer
  // to it.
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
  addHitZones(w, player, wd);
  addSkyDriving(w, player, wd);
  addInventory(w, player, built, built.data.items.playerStarterItems);
  // built.backpack is read at this moment, so the step that fills it has to run before this one.
  player->addComponent<CharacterItemDroper>()->Backpack = built.backpack;
  addViewParts(w, player, built);
}

void addViewParts(World& w, SceneObject* c, Built& built) {
  // One free camera serves all characters made from the same Built: the first call makes the
  // template and later calls reuse it.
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
  // The character and the camera rig share one RayPointer, which is a child of the rig and so
  // moves with it.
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
  // Camera and listener both start disabled, so placing this object in a scene does not take over
  // picture or sound.
  cam->setEnabled(false);
  auto* ears = o->addComponent<AudioListener>();
  ears->setEnabled(false);
  o->addComponent<SpectreCamera>()->audioList = ears;
}

}  // namespace valkor::content
