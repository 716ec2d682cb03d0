#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "game/character/character_motor.h"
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
  addSkyDriving(w, player, wd);
  addInventory(w, player, built, built.data.items.playerStarterItems);
  player->addComponent<CharacterItemDroper>()->Backpack = built.backpack;
}

}  // namespace valkor::content
