/*
 * Turns contact with a car's trigger into a "DirectDamage" message to the root of whatever
 * entered. onTriggerEnter takes the velocity from the car's rigidbody, without which nothing
 * happens, and makePackage builds the hit from it without changing any state.
 */
#include "game/world/car_damage.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_source.h"
#include "engine/physics.h"
#include "game/world/character_driver.h"
#include "game/world/seat.h"
#include "game/world/vehicle.h"

namespace valkor {

DamagePackage CarDamage::makePackage(vec3 velocity) const {
  DamagePackage p;
  p.Position = transform().position();
  p.Direction = velocity * 2.f;
  p.Normal = velocity.normalized();
  float speed = velocity.magnitude();
  // Clamped, not wrapped: a fast car deals the most a byte holds, never a small remainder.
  float dmg = float(ClashDamage) * speed;
  // Zero damage times an infinite speed is NaN, which std::clamp would pass on to the byte
  // conversion.
  if (std::isnan(dmg)) dmg = 0;
  // ClashDamage 10 at speed 12.57 gives 125; at speed 30 the 300 becomes 255.
  p.Damage = static_cast<uint8_t>(std::clamp(std::trunc(dmg), 0.f, 255.f));
  // Stays -1 if there is no car, its first seat is free or the passenger has no DamageManager.
  p.ID = -1;
  if (Vehicle* car = Root.get(); car && !car->Seats.empty())
    if (Seat* seat = car->Seats.front().get(); seat && !seat->IsFree())
      if (CharacterDriver* driver = seat->passenger.get())
        if (auto* dm = driver->getComponent<DamageManager>()) p.ID = dm->NetID;
  p.Team = 3;
  p.DamageType = 0;
  return p;
}

void CarDamage::onTriggerEnter(Collider& other) {
  Vehicle* car = Root.get();
  auto* body = car ? car->getComponent<Rigidbody>() : nullptr;
  if (!body) return;
  float speed = body->velocity.magnitude();
  // The threshold mutes only the sound; slower contacts still send their damage.
  if (!ClashSound.empty() && speed > VelocityThreshold)
    if (auto* audio = car->getComponent<AudioSource>()) audio->playOneShot(ClashSound, 1.f);
  other.object().root()->sendMessage("DirectDamage", makePackage(body->velocity));
}

}  // namespace valkor
