/*
 * Adds consumables, animation and the death and respawn reactions of human players on top of
 * CharacterSystem. Healing requests travel as commands: UseHeal and UsePill send them,
 * acceptsRemote screens those from remote clients, and the Cmd methods change HP or Pill. A
 * repeating timer then turns the Pill reserve into health on the server. Most overrides do their
 * own part and then pass the call to CharacterSystem, and the two concrete classes at the end
 * differ in how they handle dead bodies, respawning, the falling flag and the kill log.
 */
#include "game/character/human_character.h"

#include <algorithm>

#include "game/core/valkor.h"
#include "engine/animator.h"
#include "engine/physics.h"
#include "game/character/character_motor.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/core/game_manager.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/player_manager.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_drop_after_dead.h"
#include "game/character/spectre_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/player_view.h"
#include "engine/physics.h"
#include "game/world/character_driver.h"
#include "game/world/vehicle.h"

namespace valkor {

void HumanCharacterBase::describeNet(NetOps<HumanCharacterBase>& n) {
  n.syncShared(VALKOR_SYNCED(HumanCharacterBase, Pill), VALKOR_SYNCED(DamageManager, UserName));
  // The lambdas screen remote requests before the command body runs. Heal and reserve keep
  // separate timestamps, so a food item that asks for both in one frame is not refused its second
  // half.
  n.command(VALKOR_CALL(HumanCharacterBase, CmdUsepill), CallPolicy{},
            [](HumanCharacterBase& c, const NetConnection&, uint8_t num) { return c.acceptsRemote(num, c.lastRemotePill_); });
  n.command(VALKOR_CALL(HumanCharacterBase, CmdUseheal), CallPolicy{},
            [](HumanCharacterBase& c, const NetConnection&, uint8_t num) { return c.acceptsRemote(num, c.lastRemoteHeal_); });
}

void HumanCharacterBase::describe(Ops<HumanCharacterBase>& ops) {
  ops.message("OnEquipChanged", &HumanCharacterBase::OnEquipChanged);
}

void HumanCharacterBase::UsePill(uint8_t num) { command(&HumanCharacterBase::CmdUsepill, num); }

void HumanCharacterBase::UseHeal(uint8_t num) { command(&HumanCharacterBase::CmdUseheal, num); }

// The interval is measured in real time: after a request accepted at 10.0, one at 10.6 is refused
// and one at 11.0 passes. The initial timestamp of -1e9 lets the first request through.
bool HumanCharacterBase::acceptsRemote(uint8_t num, double last) const {
  return IsAlive && num <= largestConsumable && world().time().realtimeSinceStartup - last >= 1.0;
}

void HumanCharacterBase::CmdUsepill(uint8_t num) {
  if (!IsAlive) return;
  // Only a call with a command sender starts the one-second wait; local calls leave the timestamp
  // alone.
  if (commandSender()) lastRemotePill_ = world().time().realtimeSinceStartup;
  // The sum is made in int because uint8_t would wrap: 98 + 10 is 108, capped to a PillMax of 100.
  Pill = static_cast<uint8_t>(std::min<int>(PillMax, int(Pill) + int(num)));
}

void HumanCharacterBase::CmdUseheal(uint8_t num) {
  if (!IsAlive) return;
  if (commandSender()) lastRemoteHeal_ = world().time().realtimeSinceStartup;
  // Healing stops at HPmax, and the int sum keeps a large value from wrapping to a small one.
  HP = static_cast<uint8_t>(std::min<int>(HPmax, int(HP) + int(num)));
}

// Each tick costs one point of reserve even at full health. With RegetRate 1, HP 95 of 100 and
// Pill 8, five ticks fill the health and three more just empty the reserve.
void HumanCharacterBase::pillUpdate() {
  if (!isServer() || Pill == 0) return;
  if (HP < HPmax) HP = static_cast<uint8_t>(std::min<int>(HPmax, int(HP) + int(RegetRate)));
  Pill = static_cast<uint8_t>(Pill - 1);
}

void HumanCharacterBase::OnEquipChanged(int type) {
  if (Animator* a = animator.get()) a->setInt("Shoot_Type", type);
}

void HumanCharacterBase::onStart() {
  if (Animator* a = animator.get()) a->setInt("Shoot_Type", AttackType);
  // The timer is started on every copy that runs onStart; pillUpdate itself returns early off the
  // server.
  callRepeating(1.0, 1.0, &HumanCharacterBase::pillUpdate);
  CharacterSystem::onStart();
}

void HumanCharacterBase::onFrame() {
  Animator* a = animator.get();
  if (!a) return;
  a->setInt("BodyState", MovementIndex);
  // HumanCharacter drives the Falling parameter and PlayerCharacter leaves it untouched.
  if (setsFalling())
    if (CharacterMotor* m = Motor.get()) a->setBool("Falling", m->IsFalling());
  CharacterSystem::onFrame();
}

void HumanCharacterBase::DoApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team) {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  // Without a game manager there is no battle to wait for, so damage goes through.
  if (!gm || gm->IsBattleStart) CharacterSystem::DoApplyDamage(damage, direction, attackerID, team);
}

// A dead character keeps no fall speed into its next life and rides no vehicle: the driver lets go
// of its seat on this copy either way (the vehicle's own list says who sits where).
void HumanCharacterBase::SetEnable(bool enable) {
  if (auto* view = getComponent<PlayerView>()) view->setEnabled(enable);
  if (auto* fps = getComponent<FPSController>()) fps->setEnabled(enable);
  if (CharacterMotor* motor = Motor.get()) {
    motor->setEnabled(enable);
    motor->Reset();
  }
  if (auto* cc = getComponent<CharacterController>()) cc->setEnabled(enable);
  if (auto* driver = getComponent<CharacterDriver>()) driver->Detach();
  CharacterSystem::SetEnable(enable);
}

void HumanCharacterBase::OnKilled(int killer, int me, std::string killtype) {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  if (!match || !match->scoreManager) return;
  // Characters with NetID -1 skip the PlayerKilled report but still reach the score update below.
  if (NetID != -1) {
    if (logsKill()) world().log().info("玩家死亡");
    match->PlayerKilled(connectionToClient());
  }
  // The score goes by LastHitByID, not by the killer argument.
  match->scoreManager->UpdateScore(LastHitByID, NetID, 1);
  CharacterSystem::OnKilled(killer, me, killtype);
}

// Both drops run before the base class handles the death. The loot drop is limited to the server,
// while the item droper runs on whichever copy gets this call.
void HumanCharacterBase::OnThisThingDead() {
  if (NetID != -1) RemoveCharacterData();
  if (auto* droper = getComponent<CharacterItemDroper>()) droper->DropItem();
  if (isServer())
    if (auto* loot = getComponent<ItemDropAfterDead>()) loot->DropItem();
  CharacterSystem::OnThisThingDead();
}

void HumanCharacterBase::OnDestroyed() {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  // A missing match or players manager skips only the removal; the base cleanup below still runs.
  if (isServer() && NetID != -1 && match && match->playersManager) match->playersManager->RemovePlayer(NetID);
  CharacterSystem::OnDestroyed();
}

// MoveAnimation passes a negative magnitude when the character moves backward at 1 unit per second
// or faster, and zeros while it is parented to something.
void HumanCharacterBase::PlayMoveAnimation(float magnitude, float side) {
  if (Animator* a = animator.get()) {
    a->setFloat("Velocity", magnitude);
    a->setFloat("SideVelocity", side);
  }
  CharacterSystem::PlayMoveAnimation(magnitude, side);
}

void HumanCharacterBase::PlayAttackAnimation(bool attacking, int attacktype) {
  if (Animator* a = animator.get()) {
    // The trigger fires only for an actual attack; Shoot_Type is updated either way, so a call
    // with attacking false can still switch the attack type.
    if (attacking) a->setTrigger("Shoot");
    a->setInt("Shoot_Type", attacktype);
  }
  CharacterSystem::PlayAttackAnimation(attacking, attacktype);
}

void HumanCharacter::OnDeadBodySpawned(SceneObject* deadbody) {
  // The spectator camera turns to the body only on the dead player's own copy, and only if
  // SpectreOnDead is set.
  if (SpectreOnDead && IsMine)
    if (auto* s = world().findObjectOfType<SpectreCamera>()) s->LookingAtObject(deadbody);
  CharacterSystem::OnDeadBodySpawned(deadbody);
}

void HumanCharacter::OnRespawn(int spawner) {
  transform().setPosition(PlayerManager::FindASpawnPoint(world(), spawner));
  if (auto* sky = getComponent<CharacterSkyDriving>()) sky->ResetParachute();
  // Every copy lets go of what it showed; the stacks are handed out where they are kept (the
  // copy that controls the character), whose equipment text dresses the others again.
  if (auto* inv = getComponent<CharacterInventory>()) {
    // Clearing comes first, otherwise the starter items would be removed along with the old ones.
    inv->removeAllItems();
    if (controlledHere()) inv->HandOutStarterItems();
  }
  sendMessage("Respawn");
  CharacterSystem::OnRespawn(spawner);
}

void PlayerCharacter::OnDeadBodySpawned(SceneObject* deadbody) {
  if (auto* s = world().findObjectOfType<SpectreCamera>()) s->LookingAtObject(deadbody);
  CharacterSystem::OnDeadBodySpawned(deadbody);
}

void PlayerCharacter::OnRespawn(int spawner) {
  // Only the owner's copy moves to the spawn point; for networked players the other copies follow
  // through the position that movementFrame replicates.
  if (IsMine) transform().setPosition(PlayerManager::FindASpawnPoint(world(), spawner));
  sendMessage("Respawn");
  if (auto* inv = getComponent<CharacterInventory>(); inv && controlledHere()) inv->HandOutStarterItems();
  CharacterSystem::OnRespawn(spawner);
}

}  // namespace valkor
