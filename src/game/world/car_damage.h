#pragma once
// The collision damage of a car: whatever enters its trigger is hit in proportion to the car's
// speed, in the name of the driver.

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "game/character/damage_package.h"

namespace valkor {

class Vehicle;

class CarDamage : public Component {
  VALKOR_COMPONENT(CarDamage, Component)

 public:
  std::string ClashSound;
  uint8_t ClashDamage = 10;
  Ref<Vehicle> Root;  // the car it belongs to
  float VelocityThreshold = 3;

  void onTriggerEnter(Collider& other) override;
  // The hit a car moving at `velocity` deals: ClashDamage × speed, clamped to 0..255.
  DamagePackage makePackage(vec3 velocity) const;
};

}  // namespace valkor
