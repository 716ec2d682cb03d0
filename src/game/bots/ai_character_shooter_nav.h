#pragma once
// The controller of a bot on the host: picks a target among the registry's characters, walks the
// bot along navigation paths (handing a velocity to the character's motor, never moving the
// transform itself), turns it, aims its pointer with a random spread and fires the held weapon in
// bursts through the weapon's own trigger. Without a target it roams to random points, inside the
// safe circle in a battle-royale match. Decisions are taken AIUpdateRate times per second; firing,
// turning and speed every frame. Clients only play the idle sounds.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"

namespace valkor {

class BotNavigation;
class CharacterInventory;
class CharacterSkyDriving;
class CharacterSystem;
class NavCrowd;

// The fighting settings of one difficulty, applied when the bot starts.
struct AICombatPreset {
  float Accuracy = 0.5f;
  float AIUpdateRate = 8;
  float DistanceAttack = 300;
  float DistanceKill = 10;
  float DistanceMoveTo = 60;
  float SprayTimeMax = 10;
  float AttackDelay = 0.5f;
  float CombatTime = 10;
  float TurnSpeed = 10;
};

class AICharacterShooterNav : public Component {
  VALKOR_COMPONENT(AICharacterShooterNav, Component)

 public:
  std::vector<std::string> TargetTag{"Player"};
  bool LockTarget = true;
  float AIUpdateRate = 8;  // decision steps per second; 0 or less counts as 8
  float Accuracy = 0.5f;
  float CombatTime = 10;
  float IdleTime = 30;
  float DistanceAttack = 300;
  float DistanceKill = 10;
  float DistanceMoveTo = 20;
  float TurnSpeed = 10;
  bool Fighting = false;  // while true, the bot looks for a target at each decision step
  bool RushMode = false;
  float PatrolRange = 10;
  float AttackDelay = 0.5f;
  float SprayTimeMax = 10;
  float TimeLoseTarget = 10;
  float IdleSoundDelay = 10;
  std::vector<std::string> IdleSounds;
  Ref<SceneObject> ObjectiveTarget;  // where the spawner sent it, when it has objectives
  // The origin of the bot's visibility rays and shots (the inventory's ray pointer): the
  // controller turns it towards the aim point.
  Ref<SceneObject> Pointer;
  std::string Name;
  // By the match's difficulty (easy, ordinary, difficult); empty keeps the fields as they are.
  std::vector<AICombatPreset> LevelPresets;
  void applyPreset(const AICombatPreset& p);

  // Runtime state.
  Ref<CharacterSystem> character;
  Ref<SceneObject> ObjectTarget;
  vec3 PositionTarget{};
  vec3 PositionMove{};
  vec3 positionTemp{};
  vec3 positionMoveTmp{};
  vec3 targetDirection{};
  int aiState = 0;
  float aiTime = 0;
  float timeTmp = 0;
  float currentDistanceWeapon = 0;
  bool isShooting = false;
  float sprayTime = 0;
  float timeSprayTmp = 0;
  float attackTemp = 0;
  float timeTmpLoseTarget = 0;
  float soundTime = 0;
  float soundTimeDuration = 0;
  // Kept for an avoidance layer; the navigation crowd has no priorities, so it has no effect.
  int avoidancePriority = 50;

  // Starts a burst unless one is running.
  void Attack();
  // The nearest qualifying candidate of the registry's lists for TargetTag, or null.
  SceneObject* findTarget();
  // A roaming point, also kept in positionMoveTmp.
  vec3 getRandomGo();
  // A ray from `origin` towards the target (raised by a random part of a unit) hits the target's
  // root first.
  bool canSeeTarget(vec3 origin, SceneObject* target);
  // Asks for a path to `point` (the straight line when the navigation query has none).
  void SetDestination(vec3 point);
  // The velocity the bot wants this frame along its path (zero without a path), and the speed it
  // walks at.
  vec3 desiredVelocity() const { return desired_; }
  float speed = 0;
  const std::vector<vec3>& pathCorners() const { return corners_; }

  // The decision rate with the default for 0 or less.
  float updateRate() const { return AIUpdateRate > 0 ? AIUpdateRate : 8.f; }

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  // The bot's agent in the level's crowd, added on first use; null without a crowd.
  NavCrowd* crowdAgent();
  // Takes the bot's agent out of the crowd (nothing without one).
  void leaveCrowd();
  bool gateOpen();
  // True when the frame ends with the decision step.
  bool decisionStep(float now);
  bool roamingBranch();
  bool combatBranch(float now, float d);
  void firingStep(float now);
  void turningStep(float dt);
  void steer();
  vec3 pointerPosition() const;

  // Looked up again when the world's components changed (at the generation kept beside each).
  Ref<CharacterSystem> gatePlayer_;
  Ref<CharacterSkyDriving> gateSky_;
  uint64_t gateAt_ = ~uint64_t{0};
  Ref<CharacterInventory> inventory_;
  uint64_t inventoryAt_ = ~uint64_t{0};
  Ref<BotNavigation> navigation_;
  NavCrowd* crowd_ = nullptr;  // the crowd agent_ belongs to
  uint64_t crowdBuilds_ = 0;   // and its BotNavigation::crowdBuilds()
  int agent_ = -1;
  std::vector<vec3> corners_;
  size_t next_ = 0;
  vec3 desired_{};
};

}  // namespace valkor
