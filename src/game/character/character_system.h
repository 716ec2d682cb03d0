#pragma once
// The networked character base: every character that takes part in a match (the human player and
// every bot) carries one on an object tagged "Player". It sits on the damage base and adds the
// character's identity, body state, synchronised position and yaw, and its owning connection.

#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/character/character_motor.h"
#include "game/character/damage_manager.h"

namespace valkor {

class Animator;
class FPSRayActive;

class CharacterSystem : public DamageManager {
  VALKOR_NET_COMPONENT(CharacterSystem, DamageManager)

 public:
  Synced<std::string> CharacterKey{this, std::string()};
  Synced<uint8_t> MovementIndex{this, 0};
  Synced<vec3> positionSync{this, vec3::zero()};
  Synced<float> rotationYSync{this, 0.f};
  int AttackType = 0;
  bool IsMine = false;
  bool isServerControl = false;
  Ref<Animator> animator;
  Ref<CharacterMotor> Motor;

  // Movement speed of the body states.
  std::vector<BodyStatePreset> MovementPreset{BodyStatePreset{}};
  bool Sprint = false;
  float CurrentMoveSpeed = 0.9f;
  float CurrentMoveSpeedMax = 1.5f;
  float TurnSpeed = 5;
  float spdMovAtkMult = 1;

  // Transform synchronisation: updates per second with company near and alone (0 or less counts
  // as the default), and the distance that counts as near.
  float SendRate = 5;
  float FarSendRate = 0.5f;
  float SyncDistance = 10;
  bool isSeeAround = false;
  float currentSendingRate = 5;
  vec3 positionSyncTmp{};
  float rotationYSyncTmp = 0;
  vec3 positionLastTrip{};
  vec3 positionLate{};
  float timeLastTrip = 0;
  float latencyTime = 0;
  float timeTmpsending = 0;
  vec3 positionInterpolate{};
  quat rotationInterpolate{};
  vec3 MoveVelocity{};
  vec3 previousPosition{};
  float sidevel = 0;
  float updateTimeTmp = 0;

  // The origin of this copy's interaction rays (the camera rig's ray pointer), when it has one.
  Ref<SceneObject> RayPointer;
  float InteractDistance = 3;
  float PrimaryWeaponDistance = 0;  // the range of the held weapon

  static void describeNet(NetOps<CharacterSystem>& n);
  // Position and yaw travel unreliably: a newer one replaces an older one.
  uint32_t unreliableBits() const override { return (1u << positionSync.bit()) | (1u << rotationYSync.bit()); }

  // Body state: 0-2 on foot, 3 falling after the jump, 4 under the open parachute.
  void ChangeState(uint8_t state);
  void CmdChangeState(uint8_t state);
  void RpcChangeState(uint8_t state);
  // The spawned step: every copy places the character at `p` without gliding there.
  void CmdOnSpawned(vec3 p);
  void RpcOnSpawned(vec3 p);

  // The speed of the current body state; a body state past the presets goes back to 0.
  float GetCurrentMoveSpeed();
  // Walks in `direction` at the body state's speed.
  void MoveTo(vec3 direction);
  // Hands a velocity to the motor.
  void Move(vec3 velocity);
  // The controlling copy's position and yaw. Non-finite values are dropped and counted against the
  // sender; a position outside the map box is dropped.
  void CmdUpdateTransform(vec3 position, float rotationY);
  // The interaction along `direction` from this copy's own ray pointer: "Pickup" with the
  // character's object to every collider within InteractDistance.
  void CmdInteract(vec3 direction);
  // Opens the parachute of a descent (once, after the jump and before the landing).
  void CmdReleaseParachute();
  // Takes the character out of its vehicle on the server; every copy learns it from the seats.
  void CmdOutVehicle();
  // Sends "GetInfo" to every collider within InteractDistance along the ray pointer's forward.
  void Checking();
  // Sends `message` with the character's object to every collider hit along the ray, nearest
  // first, the character's own colliders left out. Returns how many were told.
  int castInteraction(vec3 origin, vec3 direction, const char* message);
  // Half size of the map box on x and z that transform updates must stay inside (plus 50).
  float mapHalfSize = 1000;

  // Chat. The sender's copy sends only the message body; the server takes the markup and the
  // control characters out, keeps at most kChatLength code points and builds the line from its
  // own name of the sender (escaped, so no name or body can pass for the game's markup), then
  // every copy adds the line to the match's chat log.
  static constexpr size_t kChatLength = 200;
  void CmdSendMessage(std::string text);
  void RpcGotMessage(std::string text);
  // The line the server builds; empty when nothing is left of the body.
  static std::string chatLine(std::string_view name, std::string_view body);
  // Shots. The controlling copy asks for a shot of first-person item number `itemid`; the server
  // checks a client's request (a dead shooter, an item that is no weapon or a value that is not
  // finite are refused and counted against the sender; an origin too far from the last position
  // update or a shot beyond the shooter's allowance is dropped), casts it on its own copy and
  // replays it on the copies to which the shooter or what it hit is relevant. Every copy casts
  // the same rays from the same seed; only the server's hits do damage.
  void DoDamageByItemIndex(vec3 origin, vec3 direction, int itemid, uint8_t seed);
  void CmddoDamagebyItemIndex(vec3 origin, vec3 direction, int itemid, uint8_t seed);
  void RpcdoDamagebyItemIndex(vec3 origin, vec3 direction, int itemid, uint8_t seed);
  void doDamage(vec3 origin, vec3 direction, int num, int spread, uint8_t seed, uint8_t damage, float distance,
                int penetrate, int id, uint8_t team);
  // A throw of first-person item number `itemid` (a grenade): the server spawns the item's
  // projectile at `origin` flying along `direction`, checked like a shot.
  void CmdThrowByItemIndex(vec3 origin, vec3 direction, int itemid);
  std::vector<std::string> DamageSound;  // hit sounds, given by the held weapon
  Ref<FPSRayActive> hitScan;             // found on the object when not set
  // Server: game time at which the controlling copy's last position update arrived.
  double positionSyncTime = 0;
  // Shots a client may still fire at once, refilled at one per fire-rate interval (at most 3).
  static constexpr double kShotAllowance = 3;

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

  void onCreate() override;
  void onFrame() override;

 protected:
  // Every interpolation point at `p`: the copy stands there until the next update.
  void resetSync(vec3 p);
  // The movement routine of every frame: name tag, proximity, motor hand-over, receiving, sending,
  // following, velocity and the movement animation.
  void movementFrame();
  void MoveAnimation();

 private:
  std::vector<RaycastHit> rayHits_;
  enum class ShotCheck { Ok, Refuse, Drop };
  // The server's check of a remote sender's shot or throw; `why` names a refusal.
  ShotCheck checkShot(vec3 origin, vec3 direction, bool isWeapon, float fireRate, double& tokens, double& tokensTime,
                      const char*& why);
  double shotTokens_ = kShotAllowance, shotTokensTime_ = -1;
  double throwTokens_ = kShotAllowance, throwTokensTime_ = -1;
};

}  // namespace valkor
