#include "game/character/human_character.h"

#include <algorithm>

#include "game/core/valkor.h"
#include "engine/animator.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/core/game_manager.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/player_manager.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_drop_after_dead.h"

namespace valkor {

void HumanCharacterBase::describeNet(NetOps<HumanCharacterBase>& n) {
  n.sync(&HumanCharacterBase::Pill);
  n.command("CmdUsepill", &HumanCharacterBase::CmdUsepill);
  n.command("CmdUseheal", &HumanCharacterBase::CmdUseheal);
}

void HumanCharacterBase::describe(Ops<HumanCharacterBase>& ops) {
  ops.message("OnEquipChanged", &HumanCharacterBase::OnEquipChanged);
}

void HumanCharacterBase::UsePill(uint8_t num) { command(&HumanCharacterBase::CmdUsepill, num); }

void HumanCharacterBase::UseHeal(uint8_t num) { command(&HumanCharacterBase::CmdUseheal, num); }

void HumanCharacterBase::CmdUsepill(uint8_t num) {
  if (!IsAlive) return;
  Pill = static_cast<uint8_t>(std::min<int>(PillMax, int(Pill) + int(num)));
}

void HumanCharacterBase::CmdUseheal(uint8_t num) {
  if (!IsAlive) return;
  HP = static_cast<uint8_t>(std::min<int>(HPmax, int(HP) + int(num)));
}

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
  callRepeating(1.0, 1.0, &HumanCharacterBase::pillUpdate);
  CharacterSystem::onStart();
}

void HumanCharacterBase::onFrame() {
  Animator* a = animator.get();
  if (!a) return;
  a->setInt("BodyState", MovementIndex);
  CharacterSystem::onFrame();
}

void HumanCharacterBase::DoApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team) {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (!gm || gm->IsBattleStart) CharacterSystem::DoApplyDamage(damage, direction, attackerID, team);
}

void HumanCharacterBase::SetEnable(bool enable) { CharacterSystem::SetEnable(enable); }

void HumanCharacterBase::OnKilled(int killer, int me, std::string killtype) {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  if (!match || !match->scoreManager) return;
  if (NetID != -1) {
    if (logsKill()) world().log().info("玩家死亡");
    match->PlayerKilled(connectionToClient());
  }
  match->scoreManager->UpdateScore(LastHitByID, NetID, 1);
  CharacterSystem::OnKilled(killer, me, killtype);
}

void HumanCharacterBase::OnThisThingDead() {
  if (NetID != -1) RemoveCharacterData();
  if (auto* droper = getComponent<CharacterItemDroper>()) droper->DropItem();
  if (isServer())
    if (auto* loot = getComponent<ItemDropAfterDead>()) loot->DropItem();
  CharacterSystem::OnThisThingDead();
}

void HumanCharacterBase::OnDestroyed() {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  if (isServer() && NetID != -1 && match && match->playersManager) match->playersManager->RemovePlayer(NetID);
  CharacterSystem::OnDestroyed();
}

void HumanCharacterBase::PlayMoveAnimation(float magnitude, float side) {
  if (Animator* a = animator.get()) {
    a->setFloat("Velocity", magnitude);
    a->setFloat("SideVelocity", side);
  }
  CharacterSystem::PlayMoveAnimation(magnitude, side);
}

void HumanCharacterBase::PlayAttackAnimation(bool attacking, int attacktype) {
  if (Animator* a = animator.get()) {
    if (attacking) a->setTrigger("Shoot");
    a->setInt("Shoot_Type", attacktype);
  }
  CharacterSystem::PlayAttackAnimation(attacking, attacktype);
}

void HumanCharacter::OnDeadBodySpawned(SceneObject* deadbody) { CharacterSystem::OnDeadBodySpawned(deadbody); }

void HumanCharacter::OnRespawn(int spawner) {
  transform().setPosition(PlayerManager::FindASpawnPoint(world(), spawner));
  // Every copy lets go of what it showed; the stacks are handed out where they are kept (the
  // copy that controls the character), whose equipment text dresses the others again.
  if (auto* inv = getComponent<CharacterInventory>()) {
    inv->removeAllItems();
    if (controlledHere()) inv->HandOutStarterItems();
  }
  sendMessage("Respawn");
  CharacterSystem::OnRespawn(spawner);
}

void PlayerCharacter::OnDeadBodySpawned(SceneObject* deadbody) { CharacterSystem::OnDeadBodySpawned(deadbody); }

void PlayerCharacter::OnRespawn(int spawner) {
  if (IsMine) transform().setPosition(PlayerManager::FindASpawnPoint(world(), spawner));
  sendMessage("Respawn");
  if (auto* inv = getComponent<CharacterInventory>(); inv && controlledHere()) inv->HandOutStarterItems();
  CharacterSystem::OnRespawn(spawner);
}

}  // namespace valkor
