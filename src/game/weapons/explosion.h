#pragma once
// Area damage and a physical push, applied once when the explosion starts: a ray toward every
// collider within `Radius` hands each hit an "OnHit" package and pushes each rigid body it meets.
// Walls do not stop the rays and the damage does not fall off, but each damage holder is hurt at
// most once per explosion (the first of its colliders a ray meets), however many of them lie on
// the rays. The object removes itself after `Duration` seconds.

#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/weapons/damage_base.h"

namespace valkor {

class Explosion : public DamageBase {
  VALKOR_NET_COMPONENT(Explosion, DamageBase)

 public:
  bool IgnoreTeam = false;
  float Duration = 3;
  float Force = 100;
  float Radius = 30;
  uint8_t Damage = 100;
  std::vector<std::string> BlockerTag{"Scene"};  // not consulted when the damage is applied
  std::string itemKey;  // the item it came from, for the timeline

  void onStart() override;

  // The hits of the last explosion: packages handed out.
  int hits = 0;

 private:
  void explode();
  std::vector<Collider*> overlap_;
  std::vector<RaycastHit> rayHits_;
  std::vector<const void*> hurt_;  // the receivers already given a package
};

}  // namespace valkor
