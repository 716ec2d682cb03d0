// The shot and throw requests of the character base (declared in character_system.h).

#include <algorithm>
#include <cmath>

#include "engine/audio_source.h"
#include "engine/physics.h"
#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/weapons/fps_item_throw.h"
#include "game/weapons/fps_ray_active.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/weapons/item_weapon_equipment.h"
#include "game/weapons/projectile.h"

namespace valkor {

namespace {
bool finiteVec(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Null without an item manager; the callers then treat the id as no weapon or throwable.
FPSItemEquipment* fpsItem(World& w, int itemid) {
  ItemManager* m = Valkor::of(w).itemManager.get();
  return m ? m->GetFPSitem(itemid) : nullptr;
}
}  // namespace

// Judges a shot or throw that came from a connection. Refuse puts a reason in why, which the
// callers report as a violation; Drop ignores the request silently. The token is taken last, so a
// request that fails an earlier test uses up none of the allowance.
CharacterSystem::ShotCheck CharacterSystem::checkShot(vec3 origin, vec3 direction, bool isWeapon, float fireRate,
                                                      double& tokens, double& tokensTime, const char*& why) {
  if (!IsAlive || HP == 0) {
    why = "a shot from a dead character";
    return ShotCheck::Refuse;
  }
  if (!isWeapon) {
    why = "a shot with an item that is not a weapon";
    return ShotCheck::Refuse;
  }
  // Must come before the distance test: a comparison with NaN is false, so such an origin would
  // pass as near enough.
  if (!finiteVec(origin) || !finiteVec(direction)) {
    why = "a shot with a value that is not finite";
    return ShotCheck::Refuse;
  }
  double now = world().time().time;
  // The controlling copy reports its position a few times a second, a lone player every 2 s: the
  // origin may lie as far as it could have walked since, plus the reach of its hands.
  float speed = std::isfinite(CurrentMoveSpeedMax) ? std::max(CurrentMoveSpeedMax, 0.f) : 0.f;
  // At a speed of 5 with the last position 2 s old, this allows 5 * 2.5 + 3 = 15.5.
  double allowed = speed * (std::max(now - positionSyncTime, 0.0) + 0.5) + 3;
  if ((origin - positionSync.get()).magnitude() > allowed) return ShotCheck::Drop;
  // A fire rate is the time between shots; one that is zero, negative or not finite counts as 0.09
  // s.
  double interval = std::isfinite(fireRate) && fireRate > 0 ? fireRate : 0.09;
  // Tokens grow back by one per interval up to kShotAllowance, so shots that arrive bunched
  // together still pass: 0.25 s at an interval of 0.1 adds 2.5. A negative tokensTime means no
  // earlier request was counted, so nothing is added.
  if (tokensTime >= 0) tokens = std::min(kShotAllowance, tokens + (now - tokensTime) / interval);
  // Moved on even when the shot is dropped, since the time up to now is already in tokens; part of
  // a token is kept for the next request.
  tokensTime = now;
  if (tokens < 1) return ShotCheck::Drop;
  tokens -= 1;
  return ShotCheck::Ok;
}

void CharacterSystem::DoDamageByItemIndex(vec3 origin, vec3 direction, int itemid, uint8_t seed) {
  command(&CharacterSystem::CmddoDamagebyItemIndex, origin, direction, itemid, seed);
}

// Checks a request that has a sender, plays the shot on this copy, then passes it on to the
// connections it matters to. A call without a sender skips checkShot.
void CharacterSystem::CmddoDamagebyItemIndex(vec3 origin, vec3 direction, int itemid, uint8_t seed) {
  auto* weapon = fpsItem(world(), itemid);
  auto* w = weapon ? weapon->as<FPSWeaponEquipment>() : nullptr;
  NetworkManager* n = net();
  if (NetConnection* from = commandSender()) {
    const char* why = "";
    ShotCheck check = checkShot(origin, direction, w != nullptr, w ? w->FireRate : 0, shotTokens_, shotTokensTime_, why);
    if (check == ShotCheck::Refuse) {
      if (n) n->reportViolation(*from, why);
      return;
    }
    if (check == ShotCheck::Drop) return;
  }
  // The server's own copy casts first: what it hit decides which clients hear of the shot.
  RpcdoDamagebyItemIndex(origin, direction, itemid, seed);
  if (!n || !n->isServer()) return;
  FPSRayActive* ray = hitScan.get();
  SceneObject* hit = ray ? ray->lastHitRoot() : nullptr;
  SceneObject& self = object();
  n->forEachConnection([&](NetConnection& conn) {
    // The local connection shares the copy that has just cast the shot; sending it there would
    // play the shot twice.
    if (conn.isLocal || !conn.ready) return;
    SceneObject* player = conn.playerObject.get();
    // Without a relevance test everyone gets the shot. Otherwise it goes to the shooter, to those
    // for whom the shooter is relevant, and to the player hit or those for whom the hit object is
    // relevant.
    bool relevant = !n->transformRelevant || player == &self || n->transformRelevant(conn, self) ||
                    (hit && (hit == player || n->transformRelevant(conn, *hit)));
    if (relevant) target(&conn, &CharacterSystem::RpcdoDamagebyItemIndex, origin, direction, itemid, seed);
  });
}

// Each copy looks up damage, spread and range by itemid, so the message carries none of them. An
// id that is no weapon does nothing.
void CharacterSystem::RpcdoDamagebyItemIndex(vec3 origin, vec3 direction, int itemid, uint8_t seed) {
  auto* weapon = fpsItem(world(), itemid);
  auto* w = weapon ? weapon->as<FPSWeaponEquipment>() : nullptr;
  if (!w) return;
  PlayAttackAnimation(true, w->UsingType);
  doDamage(origin, direction, w->BulletNum, w->Spread, seed, w->Damage, w->Distance, w->MaxPenetrate, NetID, Team);
}

void CharacterSystem::doDamage(vec3 origin, vec3 direction, int num, int spread, uint8_t seed, uint8_t damage,
                               float distance, int penetrate, int id, uint8_t team) {
  // Found on first use and kept; CmddoDamagebyItemIndex reads the last hit from it after the cast.
  if (!hitScan) hitScan = getComponent<FPSRayActive>();
  if (FPSRayActive* ray = hitScan.get()) {
    DamageSourceScope source(world(), &object(), DamageCause::Shot);
    if (ray->ShootRay(origin, direction, num, spread, seed, damage, distance, penetrate, id, team) && !DamageSound.empty())
      if (auto* audio = getComponent<AudioSource>())
        audio->playOneShot(DamageSound[static_cast<size_t>(world().random().range(0, static_cast<int>(DamageSound.size())))]);
  }
  // For the player's own character the work ends here; on other characters the equipment in
  // TDEquipment acts out the shot as well.
  if (IsMine) return;
  auto* inv = getComponent<CharacterInventory>();
  ItemEquipment* td = inv ? inv->TDEquipment.get() : nullptr;
  if (!td) return;
  if (auto* weapon = td->as<ItemWeaponEquipment>())
    weapon->Action(direction, num, spread, seed);
  else if (auto* toggle = td->as<ItemToggleEquipment>())
    toggle->Action(direction, num, spread, seed);
}

// Throws pass the same checks as shots but draw on their own tokens, so throwing does not use up
// the allowance for shooting.
void CharacterSystem::CmdThrowByItemIndex(vec3 origin, vec3 direction, int itemid) {
  auto* item = fpsItem(world(), itemid);
  auto* thrower = item ? item->as<FPSItemThrow>() : nullptr;
  NetworkManager* n = net();
  if (NetConnection* from = commandSender()) {
    const char* why = "";
    ShotCheck check = checkShot(origin, direction, thrower != nullptr, thrower ? thrower->FireRate : 0, throwTokens_,
                                throwTokensTime_, why);
    if (check == ShotCheck::Refuse) {
      if (n) n->reportViolation(*from, why);
      return;
    }
    if (check == ShotCheck::Drop) return;
  }
  // Tested here as well, because a call without a sender has not been through checkShot.
  if (!thrower || !thrower->Projectile || !finiteVec(origin) || !finiteVec(direction)) return;
  float len = direction.magnitude();
  // A direction of almost no length cannot be normalised, so the character's forward is used. Its
  // length never changes the speed: (0, 0, 2) with a ThrowForce of 10 gives (0, 0, 10).
  vec3 d = len > 1e-6f ? direction / len : transform().forward();
  SceneObject* o = world().instantiate(*thrower->Projectile, origin, quat::lookRotation(d));
  if (auto* body = o->getComponent<Rigidbody>()) body->velocity = d * thrower->ThrowForce;
  // The owner and launch velocity are filled in before spawn() hands the object to the network.
  if (auto* p = o->getComponent<Projectile>()) {
    p->OwnerID = NetID.get();
    p->OwnerTeam = Team.get();
    p->ownerObject = &object();
    p->launchVelocity = d * thrower->ThrowForce;
  }
  if (n && n->isServer()) n->spawn(o);
}

}  // namespace valkor
