/*
 * Runs a bot's behaviour on the server as a timed decision followed by per-frame steps. A decision
 * either roams or fights, and leaves its result in shared fields: PositionMove goes to
 * SetDestination, targetDirection to turningStep and isShooting to firingStep. steer() comes last
 * and turns the path or crowd velocity into a Move call on the character. It also stores that
 * velocity in desired_, which the next decision may use as the facing, so decisions work with the
 * velocity of an earlier frame.
 */
#include "game/bots/ai_character_shooter_nav.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/frame_costs.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/navmesh.h"
#include "game/bots/ai_manager.h"
#include "game/bots/bot_navigation.h"
#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_manager.h"
#include "game/weapons/fps_item_equipment.h"
#include "game/world/character_sky_driving.h"

namespace valkor {

namespace {

// Within this distance of a corner the path goes on to the next one.
constexpr float kCornerReach = 0.3f;

vec3 flat(vec3 v) { return {v.x, 0, v.z}; }

// The normalised linear blend from a towards b, along the shorter side.
quat nlerp(quat a, quat b, float t) {
  // The caller passes TurnSpeed * dt, which a long frame can push past 1: 10 * 0.2 gives 2.
  // Clamped to 1, the turn ends on b instead of overshooting it.
  t = std::clamp(t, 0.f, 1.f);
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negative are the same rotation, so a negative dot flips b to blend the
  // shorter way round.
  float s = dot < 0 ? -1.f : 1.f;
  return quat{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
              a.w + (s * b.w - a.w) * t}
      .normalized();
}

}  // namespace

void AICharacterShooterNav::applyPreset(const AICombatPreset& p) {
  Accuracy = p.Accuracy;
  AIUpdateRate = p.AIUpdateRate;
  DistanceAttack = p.DistanceAttack;
  DistanceKill = p.DistanceKill;
  DistanceMoveTo = p.DistanceMoveTo;
  SprayTimeMax = p.SprayTimeMax;
  AttackDelay = p.AttackDelay;
  CombatTime = p.CombatTime;
  TurnSpeed = p.TurnSpeed;
}

void AICharacterShooterNav::onStart() {
  if (!character) character = getComponent<CharacterSystem>();
  if (!LevelPresets.empty()) {
    GameManager* gm = Valkor::of(world()).gameManager.get();
    // Without a game manager the first preset applies. The remainder keeps the sign in C++, hence
    // the check for negatives, and the index is capped by the list: level 2 with two presets uses
    // index 1.
    int level = gm ? static_cast<int>(gm->modelstate) % 3 : 0;
    if (level < 0) level = 0;
    applyPreset(LevelPresets[std::min(static_cast<size_t>(level), LevelPresets.size() - 1)]);
  }
  Random& rnd = world().random();
  avoidancePriority = rnd.range(0, 100);
  // The starting place stays the centre of the patrol square for a bot without an ObjectiveTarget.
  positionTemp = transform().position();
  aiState = 0;
  float now = static_cast<float>(world().time().time);
  attackTemp = soundTime = now;
  soundTimeDuration = rnd.range(0.f, IdleSoundDelay);
  // Bots that start together decide in different frames: each starts its rate at its own offset.
  timeTmp = now - rnd.range(0.f, 1.f / updateRate());
  if (CharacterSystem* c = character.get()) {
    if (c->isServer()) c->NetID = -1;
    c->isServerControl = true;
  }
}

// While this returns false, onFrame does nothing at all, so the bot neither decides nor moves.
bool AICharacterShooterNav::gateOpen() {
  // Bots wait for the local player's landing; without a living local player they do not wait.
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* player = pm ? pm->PlayingCharacter.get() : nullptr;
  if (!player || !player->IsAlive) return true;
  // The player's sky driving is looked for again only for another player or once the world's
  // components changed.
  World& w = world();
  // gateAt_ starts at the largest value, so the first call does the lookup. A null result is kept
  // as well and is not searched for again until the generation changes.
  if (gatePlayer_.get() != player || gateAt_ != w.componentsGeneration()) {
    gatePlayer_ = player;
    gateSky_ = player->getComponent<CharacterSkyDriving>();
    gateAt_ = w.componentsGeneration();
  }
  CharacterSkyDriving* sky = gateSky_.get();
  return !sky || sky->destroying() || sky->isGrounded;
}

vec3 AICharacterShooterNav::pointerPosition() const {
  return Pointer ? Pointer->transform.position() : transform().position();
}

void AICharacterShooterNav::onFrame() {
  FrameCostScope cost(FramePart::BotDecisions);
  CharacterSystem* c = character.get();
  if (!c || !gateOpen()) return;
  float now = static_cast<float>(world().time().time);
  if (now > soundTime + soundTimeDuration) {
    // The templates carry no idle sounds yet; the timing runs all the same.
    soundTimeDuration = world().random().range(0.f, IdleSoundDelay);
    soundTime = now;
  }
  if (!c->isServer()) return;
  if (!c->IsAlive) {
    // A dead bot walks nowhere: its agent leaves the crowd, so the living neither steer around a
    // body that the crowd would go on moving nor pay for its steering. A bot brought back to life
    // joins again where it stands.
    leaveCrowd();
    return;
  }
  // Set before the decision because findTarget and combatBranch both compare against it. A weapon
  // distance of 50 with DistanceAttack 300 gives 50.
  currentDistanceWeapon = std::min(c->PrimaryWeaponDistance, DistanceAttack);
  // At 8 decisions a second a step is due once more than 0.125 s have passed. timeTmp then becomes
  // the present time, so a slow frame is not followed by catch-up steps.
  if (now > timeTmp + 1.f / updateRate()) {
    // An early end skips firing, turning and steering, so Move is not called in this frame.
    if (decisionStep(now)) return;
  }
  firingStep(now);
  turningStep(static_cast<float>(world().time().deltaTime));
  speed = c->GetCurrentMoveSpeed();
  steer();
}

bool AICharacterShooterNav::decisionStep(float now) {
  timeTmp = now;
  // Taken before combatBranch refreshes PositionTarget, so it measures to the position recorded
  // earlier.
  float d = distance(transform().position(), PositionTarget);
  if (!ObjectTarget) return roamingBranch();
  return combatBranch(now, d);
}

// Finding a target returns true with aiState 0, and fighting begins at the next decision step.
// Otherwise aiState 0 means "pick a new point" and 1 means "walk or wait until aiTime runs out".
bool AICharacterShooterNav::roamingBranch() {
  isShooting = false;
  if (Fighting) ObjectTarget = findTarget();
  if (ObjectTarget) {
    aiState = 0;
    return true;
  }
  if (aiState == 0) {
    aiState = 1;
    aiTime = world().random().range(1.f, IdleTime);
    PositionTarget = PositionMove = getRandomGo();
    SetDestination(PositionMove);
  }
  // aiTime is in seconds, counted down by one decision interval per step. Drawn as 2 at 8 steps a
  // second, it reaches 0 on the 16th step, the 17th resets aiState and the 18th picks the next
  // point.
  if (aiTime > 0)
    aiTime -= 1.f / updateRate();
  else
    aiState = 0;
  targetDirection = desired_.normalized();
  // With LockTarget off the search runs again; it may only find the same answer here.
  if (!LockTarget && Fighting) ObjectTarget = findTarget();
  return false;
}

bool AICharacterShooterNav::combatBranch(float now, float d) {
  Random& rnd = world().random();
  SceneObject* target = ObjectTarget.get();
  vec3 self = transform().position();
  PositionTarget = target->transform.position();
  if (SceneObject* p = Pointer.get()) {
    // The spread shrinks as Accuracy nears 1: at 0.5 each axis is off by at most half a unit, at 1
    // by nothing.
    vec3 s = vec3{rnd.range(-100, 100) / 100.f, rnd.range(-100, 100) / 100.f, rnd.range(-100, 100) / 100.f} *
             (Accuracy - 1);
    vec3 aim = PositionTarget + s + vec3{0, rnd.range(0, 100) / 100.f, 0};
    vec3 dir = aim - p->transform.position();
    if (dir.sqrMagnitude() > 1e-8f) p->transform.setRotation(quat::lookRotation(dir));
  }
  if (aiTime > 0) {
    aiTime -= 1.f / updateRate();
  } else {
    aiState = rnd.range(0, 4);
    aiTime = rnd.range(1.f, CombatTime);
    // At close range a second, narrower draw replaces the first.
    if (d < DistanceKill) aiState = rnd.range(0, 2);
    if (aiState == 0)
      PositionMove = self;
    else if (aiState == 1 || aiState == 2)
      PositionMove = getRandomGo();
  }
  // A target beyond DistanceMoveTo is dropped first, even when it is in firing range.
  if (d > DistanceMoveTo) {
    // Only the reference is cleared. The rest of the step still runs with the local target, and
    // the bot keeps its last PositionMove until roaming chooses another.
    ObjectTarget = nullptr;
    aiState = 0;
  } else if (d <= currentDistanceWeapon) {
    if (canSeeTarget(pointerPosition(), target)) {
      // State 0 stands and shoots, 1 shoots while walking to the stored random point, and 2 walks
      // there without shooting. The point is read from positionMoveTmp because PositionMove may
      // have been overwritten in an earlier step.
      switch (aiState) {
        case 0:
          Attack();
          PositionMove = self;
          targetDirection = PositionTarget - self;
          break;
        case 1:
          Attack();
          PositionMove = positionMoveTmp;
          targetDirection = PositionTarget - self;
          break;
        case 2:
          isShooting = false;
          PositionMove = positionMoveTmp;
          targetDirection = desired_.normalized();
          break;
        default:
          break;
      }
      timeTmpLoseTarget = now;
    } else {
      // Out of sight, state 2 keeps to its own point while the others walk to the target. The
      // target is dropped once TimeLoseTarget has passed since it was last seen within range: seen
      // at 20 with a limit of 10, it goes at 30.
      if (aiState != 2) PositionMove = PositionTarget;
      targetDirection = desired_.normalized();
      isShooting = false;
      if (now >= timeTmpLoseTarget + TimeLoseTarget) {
        ObjectTarget = nullptr;
        return true;
      }
    }
  } else {
    // Reached between the two distances, for example at 45 with a weapon distance of 30 and
    // DistanceMoveTo 60. No burst is started here, but one already running is not stopped.
    switch (aiState) {
      case 0:
        PositionMove = self;
        targetDirection = PositionTarget - self;
        break;
      case 1:
        PositionMove = PositionTarget;
        targetDirection = PositionTarget - self;
        break;
      case 2:
        PositionMove = positionMoveTmp;
        targetDirection = desired_.normalized();
        break;
      default:
        break;
    }
  }
  if (target) {
    auto* dm = target->getComponent<DamageManager>();
    if (dm && !dm->IsAlive) {
      ObjectTarget = nullptr;
      aiState = 0;
    }
  }
  // Asked for again at each completed combat step, so the path follows a moving target.
  SetDestination(PositionMove);
  if (!LockTarget && ObjectTarget) {
    // A null result keeps the present target; only a found candidate replaces it.
    if (SceneObject* other = findTarget()) ObjectTarget = other;
  }
  return false;
}

void AICharacterShooterNav::Attack() {
  // Decision steps call this repeatedly during a burst. Without this return, each call would
  // restart the spray timer and the burst would not run out. The trigger itself is pulled in
  // firingStep.
  if (isShooting) return;
  sprayTime = world().random().range(1.f, SprayTimeMax);
  timeSprayTmp = static_cast<float>(world().time().time);
  isShooting = true;
}

SceneObject* AICharacterShooterNav::findTarget() {
  // No pointer, no visibility test: such a bot never acquires a target.
  if (!Pointer) return nullptr;
  AIManager* ai = Valkor::of(world()).aiManager.get();
  if (!ai) return nullptr;
  float best = FLT_MAX;
  SceneObject* result = nullptr;
  SceneObject* ownRoot = object().root();
  auto* ownDm = character.get();
  uint8_t ownTeam = ownDm ? ownDm->Team.get() : 0;
  vec3 self = transform().position();
  for (const std::string& tag : TargetTag) {
    TargetCollector* list = ai->FindTargetTag(tag);
    if (!list) continue;
    for (const Ref<SceneObject>& ref : list->Targets) {
      SceneObject* o = ref.get();
      // Roots are compared so that no part of the bot's own hierarchy can be picked.
      if (!o || o->root() == ownRoot) continue;
      auto* dm = o->getComponent<DamageManager>();
      // Only the living are candidates, team 0 included.
      if (!dm || !dm->IsAlive) continue;
      // Team 0 counts as no team: two characters of team 3 spare each other, two of team 0 do not.
      if (dm->Team.get() != 0 && dm->Team.get() == ownTeam) continue;
      float dist = distance(self, o->transform.position());
      // The reach is the larger of the two distances: with 20 and 50, a candidate at 45 still
      // qualifies. The ray test comes after this check, so it is spent only on candidates that
      // could win.
      if (dist > best || (dist > DistanceMoveTo && dist > currentDistanceWeapon)) continue;
      if (!RushMode && !canSeeTarget(pointerPosition(), o)) continue;
      result = o;
      best = dist;
    }
  }
  return result;
}

bool AICharacterShooterNav::canSeeTarget(vec3 origin, SceneObject* target) {
  if (!target) return false;
  // The height is drawn anew on each call, so a partly covered target may be seen in one call and
  // missed in the next.
  vec3 aim = target->transform.position() + vec3{0, world().random().range(0, 100) / 100.f, 0};
  vec3 dir = aim - origin;
  if (dir.sqrMagnitude() < 1e-12f) return false;
  // The nearest hit along the ray, the bot's own colliders looked through.
  RaycastHit hit;
  if (!physics(world()).raycastPast(origin, dir.normalized(), kInfinity, kAllLayers, object().root(), hit))
    return false;
  return hit.object && hit.object->root() == target->root();
}

vec3 AICharacterShooterNav::getRandomGo() {
  Random& rnd = world().random();
  vec3 p;
  auto* br = dynamic_cast<BattleRoyaleGamePlay*>(Valkor::of(world()).NetworkGameplay.get());
  if (br) {
    vec3 centre = br->CentreArea.get();
    vec2 u = rnd.insideUnitCircle() * br->Radius.get();
    p = centre + vec3{u.x, 0, u.y};
    RaycastHit hit;
    // The ray starts 100 above the point to put it on the surface below; without a hit the point
    // keeps the centre's height.
    if (physics(world()).raycast(p + vec3{0, 100, 0}, vec3::down(), hit)) p = hit.point;
  } else {
    vec3 base = ObjectiveTarget ? ObjectiveTarget->transform.position() : positionTemp;
    p = base + vec3{rnd.range(-PatrolRange, PatrolRange), 0, rnd.range(-PatrolRange, PatrolRange)};
  }
  positionMoveTmp = p;
  return p;
}

NavCrowd* AICharacterShooterNav::crowdAgent() {
  if (!navigation_) navigation_ = world().findObjectOfType<BotNavigation>();
  BotNavigation* nav = navigation_.get();
  NavCrowd* crowd = nav ? nav->crowd() : nullptr;
  // The build count is compared along with the pointer, since a rebuilt crowd could lie at the
  // same address.
  uint64_t builds = nav ? nav->crowdBuilds() : 0;
  // A new crowd (or none): the old index means nothing.
  if (crowd != crowd_ || builds != crowdBuilds_) agent_ = -1;
  crowd_ = crowd;
  crowdBuilds_ = builds;
  if (crowd && agent_ < 0) {
    NavCrowd::AgentSettings a;
    // speed is still 0 at a bot's first decision, so the default limit stands until steer() passes
    // on the real one.
    a.maxSpeed = speed > 0 ? speed : a.maxSpeed;
    agent_ = crowd->add(transform().position(), a);
  }
  return agent_ >= 0 ? crowd : nullptr;
}

void AICharacterShooterNav::leaveCrowd() {
  // crowd_ is a raw pointer and is used only once the navigation confirms it still holds the same
  // build. Clearing agent_ afterwards makes repeated calls harmless, as happens each frame for a
  // dead bot.
  if (crowd_ && agent_ >= 0 && navigation_ && navigation_->crowd() == crowd_ &&
      navigation_->crowdBuilds() == crowdBuilds_)
    crowd_->remove(agent_);
  agent_ = -1;
  crowd_ = nullptr;
  desired_ = {};
}

void AICharacterShooterNav::onDestroy() { leaveCrowd(); }

void AICharacterShooterNav::SetDestination(vec3 point) {
  FrameCostScope cost(FramePart::Navigation);
  next_ = 0;
  if (NavCrowd* crowd = crowdAgent()) {
    corners_.clear();
    crowd->setTarget(agent_, point);
    return;
  }
  // Without a path the corner list is left empty, which steer() treats as standing still.
  if (!navMeshQuery(world()).path(transform().position(), point, corners_)) corners_.clear();
}

void AICharacterShooterNav::firingStep(float now) {
  if (!isShooting) return;
  if (inventoryAt_ != world().componentsGeneration()) {
    inventory_ = getComponent<CharacterInventory>();
    inventoryAt_ = world().componentsGeneration();
  }
  CharacterInventory* inv = inventory_.get();
  if (inv && inv->destroying()) inv = nullptr;
  FPSItemEquipment* held = inv ? inv->FPSEquipment.get() : nullptr;
  // attackTemp marks the end of the last burst, while the spray time runs from Attack() even
  // during this pause. A burst that ended at 10.0 with AttackDelay 0.5, followed by an Attack() at
  // 10.1 with sprayTime 2, pulls the trigger from just after 10.5 until 12.1.
  if (now > attackTemp + AttackDelay) {
    if (now >= timeSprayTmp + sprayTime) {
      attackTemp = now;
      isShooting = false;
    } else if (held) {
      held->Trigger();
    }
  }
  // Released in the same call as the pull, so a burst cut short by a decision leaves no pull
  // without its release.
  if (held) held->OnTriggerRelease();
}

void AICharacterShooterNav::turningStep(float dt) {
  if (targetDirection.sqrMagnitude() < 1e-12f) return;
  quat look = quat::lookRotation(targetDirection);
  // Dropping x and z and normalising again leaves only the turn about the vertical axis, so the
  // body stays upright when the target is higher or lower.
  look.x = 0;
  look.z = 0;
  look = look.normalized();
  Transform& t = transform();
  t.setRotation(nlerp(t.rotation(), look, TurnSpeed * dt));
}

void AICharacterShooterNav::steer() {
  CharacterSystem* c = character.get();
  vec3 self = transform().position();
  FrameCostScope cost(FramePart::Navigation);
  if (NavCrowd* crowd = crowdAgent()) {
    // The crowd steers from where the motor really took the bot, at the speed it walks at; both
    // are read at the crowd's steps only, so they are handed over in the frame before one.
    if (navigation_->stepDueWithin(world().time().deltaTime)) {
      crowd->syncPosition(agent_, self);
      crowd->setMaxSpeed(agent_, speed);
    }
    desired_ = flat(crowd->velocity(agent_));
    if (c) c->Move(desired_);
    return;
  }
  while (next_ < corners_.size() && distance(flat(corners_[next_]), flat(self)) <= kCornerReach) ++next_;
  if (next_ >= corners_.size()) {
    desired_ = {};
  } else {
    // Flattened before normalising, so a slope does not reduce the walking speed: an offset of (3,
    // 2, 4) at speed 5 gives (3, 0, 4).
    desired_ = flat(corners_[next_] - self).normalized() * speed;
  }
  if (c) c->Move(desired_);
}

}  // namespace valkor
