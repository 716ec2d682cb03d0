#pragma once
// A thrown item in the hands (a grenade): each press throws one, at most once per `FireRate`. The
// throw takes one of the item from the inventory (with none held nothing happens) and asks the
// server, through a command checked like a shot, to spawn the item's networked `Projectile` at the
// ray pointer, flying forward at `ThrowForce`, owned by the thrower's id and team.

#include "game/weapons/fps_item_equipment.h"

namespace valkor {

class CharacterSystem;

class FPSItemThrow : public FPSItemEquipment {
  VALKOR_COMPONENT(FPSItemThrow, FPSItemEquipment)

 public:
  float FireRate = 1;
  float ThrowForce = 15;
  Ref<SceneObject> Projectile;  // networked template; its Spawn is the explosion
  double timeTemp = -1e9;       // game time of the last throw

  void Trigger() override;

  // One throw by `thrower` of the item this model belongs to, along its ray pointer (its own
  // forward when it has none). False when nothing was thrown: none held, or too soon.
  bool Throw(CharacterSystem& thrower);
  // A throw of first-person item number `itemIndex` by `thrower`, without this model's fire-rate
  // wait (the server's check still applies): false when it holds none of the item.
  static bool throwItem(CharacterSystem& thrower, int itemIndex);

 private:
  CharacterSystem* holder() const;
};

}  // namespace valkor
