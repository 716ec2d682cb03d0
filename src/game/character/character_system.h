#pragma once
// The networked character base: every character that takes part in a match (the human player and
// every bot) carries one on an object tagged "Player". It sits on the damage base and adds the
// character's identity, body state, synchronised position and yaw, and its owning connection.

#include <string>

#include "game/character/damage_manager.h"

namespace valkor {

class Animator;

class CharacterSystem : public DamageManager {
  VALKOR_NET_COMPONENT(CharacterSystem, DamageManager)

 public:
  Synced<std::string> CharacterKey{this, 6, std::string()};
  Synced<uint8_t> MovementIndex{this, 7, 0};
  Synced<vec3> positionSync{this, 8, vec3::zero()};
  Synced<float> rotationYSync{this, 9, 0.f};
  int AttackType = 0;
  bool IsMine = false;
  bool isServerControl = false;
  Ref<Animator> animator;
  float PrimaryWeaponDistance = 0;  // the range of the held weapon
  float SyncDistance = 10;          // another player-tagged character this close counts as near
  bool isSeeAround = false;         // another player-tagged character is within SyncDistance
  float updateTimeTmp = 0;          // game time of the last proximity check

  static void describeNet(NetOps<CharacterSystem>& n);

  // Body state: 0-2 on foot, 3 falling after the jump, 4 under the open parachute.
  void ChangeState(uint8_t state);
  void CmdChangeState(uint8_t state);
  void RpcChangeState(uint8_t state);
  // The spawned step: every copy places the character at `p` without gliding there.
  void CmdOnSpawned(vec3 p);
  void RpcOnSpawned(vec3 p);

  virtual void PlayMoveAnimation(float magnitude, float side);
  virtual void PlayAttackAnimation(bool attacking, int attacktype);
  // Erases the character's saved data.
  void RemoveCharacterData();

  // True exactly when the settings exist, UserID is the local player's and NetID is not -1.
  bool computeIsMine() const;
  // This copy moves the character: the player's own device for a human player, the server for
  // a bot.
  bool controlledHere() const { return NetID == -1 ? isServer() : IsMine; }

  std::string timelineName() const override;

  // The proximity check, at most once a second of game time, from the target registry's list of
  // the player tag.
  void updateSeeAround();

  void onCreate() override;
  void onFrame() override;
};

}  // namespace valkor
