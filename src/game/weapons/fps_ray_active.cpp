/*
 * Turns one shot into rays and hands a package to each hit that counts. ShootRay clears the record
 * of the previous shot, has rayDirections fill `dirs_`, then walks the hits of each ray and leaves
 * ends, origin and time for the accessors. Its vectors are members, so their storage is reused
 * from shot to shot.
 */
#include "game/weapons/fps_ray_active.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/random.h"
#include "game/character/damage_manager.h"
#include "game/character/hit_mark.h"

namespace valkor {

namespace {
bool hasTag(const std::vector<std::string>& tags, const std::string& tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}
}  // namespace

void deliverHit(SceneObject& object, const DamagePackage& pack) {
  // A disabled zone or holder is passed over and the hit falls to the next choice, in the end to
  // the message.
  if (HitMark* zone = object.getComponent<HitMark>(); zone && zone->isActiveAndEnabled()) {
    zone->OnHit(pack);
    return;
  }
  if (DamageManager* d = object.getComponent<DamageManager>(); d && d->isActiveAndEnabled()) {
    d->DirectDamage(pack);
    return;
  }
  object.sendMessage("OnHit", std::cref(pack));
}

void FPSRayActive::rayDirections(vec3 direction, int num, int spread, uint8_t seed, std::vector<vec3>& out) {
  out.clear();
  if (num < 1) num = 1;
  Random r(seed);
  int s = seed == 0 ? 0 : std::max(spread, 0);
  for (int i = 0; i < num; ++i) {
    // The seed fixes a sequence of numbers, so the count and order of these draws decide the
    // pattern; changing either gives different rays for the same seed.
    float x = static_cast<float>(r.range(-s, s));
    float y = static_cast<float>(r.range(-s, s));
    float z = static_cast<float>(r.range(-s, s));
    out.push_back(direction + vec3{x, y, z} * 0.001f);
  }
}

bool FPSRayActive::ignored(const RaycastHit& h) const {
  if (!h.collider || !h.object) return true;
  if (hasTag(IgnoreTag, h.object->tag)) return true;
  SceneObject* self = &const_cast<FPSRayActive*>(this)->object();
  // The shared root rules out everything in the shooter's own hierarchy, such as body parts and
  // held items.
  return h.object == self || h.object->root() == self->root();
}

bool FPSRayActive::ShootRay(vec3 origin, vec3 direction, int num, int spread, uint8_t seed, uint8_t damage, float size,
                            int hitmax, int id, uint8_t team) {
  lastHitRoot_ = nullptr;
  ends_.clear();
  origin_ = origin;
  shotTime_ = world().time().timeSinceLevelLoad;
  rayDirections(direction, num, spread, seed, dirs_);
  PhysicsSystem& physics = valkor::physics(world());
  bool any = false;
  for (const vec3& d : dirs_) {
    physics.raycastAll(origin, d, size, kAllLayers, hits_);
    int count = 0;
    vec3 dn = d.sqrMagnitude() > 0 ? d.normalized() : d;
    // The end for a ray that meets nothing. The direction is normalized because the bend changes
    // its length, and an infinite size falls back to the origin to keep the coordinates finite.
    vec3 end = origin + dn * (std::isfinite(size) ? size : 0.f);
    for (const RaycastHit& h : hits_) {
      if (ignored(h)) continue;
      DamagePackage pack;
      pack.Position = h.point;
      pack.Direction = d;
      pack.Normal = h.normal;
      pack.Damage = damage;
      pack.ID = id;
      pack.Team = team;
      if (!any) lastHitRoot_ = h.object->root();
      any = true;
      end = h.point;
      // Read before delivery, so a handler that changes the tag cannot alter whether this ray
      // stops here.
      bool destroyer = hasTag(DestroyerTag, h.object->tag);
      deliverHit(*h.object, pack);
      if (++count >= hitmax || destroyer) break;
    }
    ends_.push_back(end);
  }
  return any;
}

}  // namespace valkor
