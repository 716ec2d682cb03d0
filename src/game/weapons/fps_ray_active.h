#pragma once
// The hit-scan of a character: casts a shot's rays from a shared seed, so that every copy draws the
// same rays, and hands a damage package to what they hit. Only the server's packages hurt (damage
// is applied on the server); hit effects show on every copy.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "game/character/damage_package.h"

namespace valkor {

class FPSRayActive : public Component {
  VALKOR_COMPONENT(FPSRayActive, Component)

 public:
  bool Sorting = false;
  std::vector<std::string> IgnoreTag{"Player"};
  std::vector<std::string> DestroyerTag{"Finish"};

  // Casts `num` rays (0 counts as 1) from `origin` along `direction`, each bent by three draws in
  // [-s, s) × 0.001 from a generator seeded with `seed` (s = `spread`, 0 when the seed is 0),
  // `size` units long, one cast per ray. Along each ray, nearest first, every hit that is not
  // ignored gets an "OnHit" package, until `hitmax` hits or a destroyer-tagged object. True when
  // anything got one.
  bool ShootRay(vec3 origin, vec3 direction, int num, int spread, uint8_t seed, uint8_t damage, float size, int hitmax,
                int id, uint8_t team);

  // The ray directions of a shot, as ShootRay casts them (into `out`, cleared first).
  static void rayDirections(vec3 direction, int num, int spread, uint8_t seed, std::vector<vec3>& out);

  // Where the last ShootRay's first package went (its receiving object's root), or null.
  SceneObject* lastHitRoot() const { return lastHitRoot_.get(); }
  // Every ray's end of the last ShootRay: the last hit that stopped it, or its full length.
  const std::vector<vec3>& lastRayEnds() const { return ends_; }
  // The directions the last ShootRay cast.
  const std::vector<vec3>& lastRayDirections() const { return dirs_; }
  // Where and when (seconds since the level loaded; -1: never) the last ShootRay started.
  vec3 lastOrigin() const { return origin_; }
  double lastShotTime() const { return shotTime_; }

 private:
  bool ignored(const RaycastHit& h) const;
  std::vector<RaycastHit> hits_;
  std::vector<vec3> dirs_;
  std::vector<vec3> ends_;
  Ref<SceneObject> lastHitRoot_;
  vec3 origin_{};
  double shotTime_ = -1;
};

// Hands `pack` to what `object` carries to receive hits: its hit zone, else its damage holder, else
// any other "OnHit" handler by message. The zone and the holder are called directly, so a hit costs
// no message argument.
void deliverHit(SceneObject& object, const DamagePackage& pack);

}  // namespace valkor
