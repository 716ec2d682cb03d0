#pragma once
// The networked hit points of everything that can be hurt: characters, bots, animals, breakables.
// Damage is decided on the server only; deaths and respawns reach every copy.

#include <string>
#include <vector>

#include "net/network_manager.h"
#include "game/character/damage_package.h"

namespace valkor {

// How hits reach the timeline: one line each, except while `quiet` (the zone's tick), when the
// hits on characters other than the local player's are only counted.
struct HitLines {
  bool quiet = false;
  int hits = 0;
};
HitLines& hitLines(World& w);

class DamageManager : public NetComponent {
  VALKOR_NET_COMPONENT(DamageManager, NetComponent)

 public:
  bool IsAlive = true;
  Synced<uint8_t> HP{this, 100, &DamageManager::OnHPChanged};
  uint8_t HPmax = 100;
  Ref<SceneObject> DeadReplacement;
  float DeadReplaceLifeTime = 180;
  bool DestroyOnDead = true;
  float DestroyDelay = 3;
  std::vector<std::string> SoundPain;
  Ref<SceneObject> NameTag;
  bool dieByLifeTime = false;
  bool spectreThis = false;
  Synced<uint8_t> Team{this, 0};
  Synced<int> NetID{this, -1};
  Synced<std::string> UserID{this, std::string()};
  Synced<std::string> UserName{this, std::string()};
  Synced<int> LastHitByID{this, -1};
  vec3 directionHit{};
  Ref<SceneObject> nameTag;
  uint8_t lastHP = 0;
  bool alreadyDead = false;
  bool isQuitting = false;

  static void describeNet(NetOps<DamageManager>& n);
  static void describe(Ops<DamageManager>& ops);

  void DirectDamage(DamagePackage pack);
  void ApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team);
  virtual void DoApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team);
  virtual void SetEnable(bool enable);
  virtual void OnKilled(int killer, int me, std::string killtype);
  virtual void OnThisThingDead() {}
  virtual void OnRespawn(int spawner);
  virtual void OnDestroyed() {}
  virtual void OnDeadBodySpawned(SceneObject* deadbody);

  void ReSpawn(int spawner);
  void ReSpawn(uint8_t team, int spawner);

  // Commands and calls.
  void CmdOnDead(int killer, int me, std::string killtype);
  void RpcODead(int killer, int me, std::string killtype);
  void CmdRespawn(uint8_t team, int spawner);
  void RpcRespawn(uint8_t team, int spawner);
  void CmdGetAuthorized(int netID);

  // The name the timeline uses for this object: "player" for the local player's character.
  virtual std::string timelineName() const;
  // A killer's name from the player list, or its id.
  std::string killerName(int id) const;

  void onStart() override;
  void onStartClient() override;
  void onFrame() override;
  void onDestroy() override;
  void onApplicationQuit() override { isQuitting = true; }

 protected:
  void OnHPChanged(uint8_t hp);
  // Teams a remote client may respawn into; a mode with teams widens it.
  virtual bool teamOffered(uint8_t team) const { return team == 0; }
  void spawnDeadBody();
  // The character of this device's own player: owned by the local connection, or not owned yet
  // and carrying the local player's id (the waiting player's character before its authorisation).
  bool localPlayersOwn() const;

 private:
  uint8_t hpBefore_ = 100;  // HP before the change being reacted to
};

}  // namespace valkor
