/*
 * Does all its work on start: it gathers the colliders in range, casts a ray toward each and
 * passes packages on through deliverHit. `hurt_` is shared by all the rays of one explosion and
 * decides who still gets a package. The object then stays for its Duration, a negative one
 * counting as zero.
 */
#include "game/weapons/explosion.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/character/damage_manager.h"
#include "game/character/hit_mark.h"
#include "game/core/timeline.h"
#include "game/weapons/fps_ray_active.h"

namespace valkor {

void Explosion::onStart() {
  explode();
  world().destroy(&object(), std::max(Duration, 0.f));
}

namespace {
// The receiver a hit on `o` feeds: the damage holder behind a hit zone, the holder itself, or the
// object when it has neither.
const void* receiverOf(SceneObject& o) {
  // Zones resolve to their holder so that two zones of one body give the same key; the pointer is
  // only compared, never followed.
  if (HitMark* zone = o.getComponent<HitMark>())
    if (DamageManager* d = zone->DamageManage.get()) return d;
  if (DamageManager* d = o.getComponent<DamageManager>()) return d;
  return &o;
}
}  // namespace

void Explosion::explode() {
  hits = 0;
  hurt_.clear();
  vec3 at = transform().position();
  PhysicsSystem& physics = valkor::physics(world());
  physics.overlapSphere(at, Radius, kAllLayers, overlap_);
  DamageSourceScope source(world(), ownerObject.get(), DamageCause::Explosion);
  for (size_t i = 0; i < overlap_.size(); ++i) {
    Collider* c = overlap_[i];
    vec3 target = c->transform().position();
    vec3 to = target - at;
    float d = to.magnitude();
    // A collider centred on the explosion gives no direction to normalize, so its ray points up.
    vec3 dir = d > 1e-6f ? to / d : vec3::up();
    physics.raycastAll(at, dir, d + 0.2f, kAllLayers, rayHits_);
    for (const RaycastHit& h : rayHits_) {
      if (!h.object) continue;
      // Comes before the receiver check, so a body met by several rays is pushed by each.
      if (Rigidbody* body = h.object->getComponent<Rigidbody>()) body->addExplosionForce(Force, at, Radius, 3);
      const void* receiver = receiverOf(*h.object);
      if (std::find(hurt_.begin(), hurt_.end(), receiver) != hurt_.end()) continue;
      hurt_.push_back(receiver);
      DamagePackage pack;
      pack.Position = h.point;
      pack.Direction = dir * Force;
      pack.Normal = h.normal;
      pack.Damage = Damage;
      pack.ID = OwnerID;
      pack.Team = IgnoreTeam ? OwnerTeam.get() : uint8_t{0};
      ++hits;
      deliverHit(*h.object, pack);
    }
  }
  timeline(world(), "explode",
           fmt::format("{} at ({:.1f}, {:.1f}, {:.1f}) hits {}", itemKey.empty() ? std::string("-") : itemKey, at.x, at.y,
                       at.z, hits));
}

}  // namespace valkor
