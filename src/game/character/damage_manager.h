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

// What hurt a holder, as the server records it beside LastHitByID. Never on the wire: bots and the
// zone attack with id -1, and this is how the server still names them.
enum class DamageCause : uint8_t { None, Shot, Explosion, Zone };

// The damage being handed out now (a shot's rays, an explosion, the zone's tick), set on the server
// around the calls that deliver it, so that a holder hit inside learns its attacker.
struct DamageSource {
  SceneObject* by = nullptr;  // the attacking character (a shooter, a grenade's thrower), or null
  DamageCause cause = DamageCause::None;
  static DamageSource& of(World& w) { return w.state<DamageSource>(); }
};

// Sets the world's damage source for its lifetime and restores the previous one.
class DamageSourceScope {
 public:
  DamageSourceScope(World& w, SceneObject* by, DamageCause cause) : source_(DamageSource::of(w)), saved_(source_) {
    source_ = DamageSource{by, cause};
  }
  ~DamageSourceScope() { source_ = saved_; }
  DamageSourceScope(const DamageSourceScope&) = delete;
  DamageSourceScope& operator=(const DamageSourceScope&) = delete;

 private:
  DamageSource& source_;
  DamageSource saved_;
};

// The server's record of a holder's last damage: the attacking object, its name when it was taken
// and the cause.
struct DamageRecord {
  Ref<SceneObject> by;
  std::string name;
  DamageCause cause = DamageCause::None;
  // The attacker as timeline lines print it: a quoted name, zone, or empty when nothing is known.
  std::string printed() const;
};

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
  DamageRecord lastDamage;  // server only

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
