#pragma once
// The components on a human player's character: a slow-heal reserve turned into health once a
// second on the server, instant heals, the animator parameters of movement and attacks, the
// reactions to death and respawn, and a guard that lets damage through only once the battle has
// started. HumanCharacter is the one the rest of the game looks up; PlayerCharacter differs in
// the few points its overrides show.

#include "game/character/character_system.h"

namespace valkor {

class HumanCharacterBase : public CharacterSystem {
  VALKOR_ABSTRACT_NET_COMPONENT(HumanCharacterBase, CharacterSystem)

 public:
  Synced<uint8_t> Pill{this, 0};
  uint8_t PillMax = 100;
  uint8_t RegetRate = 1;
  // The most one consumable of the item list heals or adds to the reserve: the bound on a heal
  // or reserve a remote client asks for.
  uint8_t largestConsumable = 10;

  static void describeNet(NetOps<HumanCharacterBase>& n);
  static void describe(Ops<HumanCharacterBase>& ops);

  void UsePill(uint8_t num);
  void UseHeal(uint8_t num);
  void CmdUsepill(uint8_t num);
  void CmdUseheal(uint8_t num);
  void pillUpdate();
  void OnEquipChanged(int type);

  void DoApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team) override;
  void SetEnable(bool enable) override;
  void OnKilled(int killer, int me, std::string killtype) override;
  void OnThisThingDead() override;
  void OnDestroyed() override;
  void PlayMoveAnimation(float magnitude, float side) override;
  void PlayAttackAnimation(bool attacking, int attacktype) override;

  void onStart() override;
  void onFrame() override;

 protected:
  HumanCharacterBase() = default;
  HumanCharacterBase(const HumanCharacterBase&) = default;
  virtual bool setsFalling() const = 0;
  // A remote client's heal or reserve: only for a living character, at most one consumable's
  // worth, at most once a second per kind (food asks for both in one frame).
  bool acceptsRemote(uint8_t num, double last) const;
  virtual bool logsKill() const = 0;

 private:
  double lastRemoteHeal_ = -1e9;  // real time of the last remote heal accepted
  double lastRemotePill_ = -1e9;
};

class HumanCharacter : public HumanCharacterBase {
  VALKOR_NET_COMPONENT(HumanCharacter, HumanCharacterBase)

 public:
  bool SpectreOnDead = true;

  void OnDeadBodySpawned(SceneObject* deadbody) override;
  void OnRespawn(int spawner) override;

 protected:
  bool setsFalling() const override { return true; }
  bool logsKill() const override { return false; }
};

class PlayerCharacter : public HumanCharacterBase {
  VALKOR_NET_COMPONENT(PlayerCharacter, HumanCharacterBase)

 public:
  void OnDeadBodySpawned(SceneObject* deadbody) override;
  void OnRespawn(int spawner) override;

 protected:
  bool setsFalling() const override { return false; }
  bool logsKill() const override { return true; }
};

}  // namespace valkor
