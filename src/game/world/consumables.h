#pragma once
// Effect objects created when an item is used: food heals the character it is created on, fuel
// fills the nearest car. Each does its work when it starts and then removes itself.

#include <cstdint>

#include "engine/engine.h"

namespace valkor {

class ApplyFood : public Component {
  VALKOR_COMPONENT(ApplyFood, Component)

 public:
  uint8_t DrinkPlus = 10;
  uint8_t HealthPlus = 10;

  void onStart() override;
};

// A car that can be refuelled.
class CarControl : public Component {
  VALKOR_COMPONENT(CarControl, Component)

 public:
  float Fuel = 0;
  float FuelMax = 100;

  static void describe(Ops<CarControl>& ops) { ops.message("ApplyFuel", &CarControl::ApplyFuel); }
  void ApplyFuel(float amount);
};

class FuelApplying : public Component {
  VALKOR_COMPONENT(FuelApplying, Component)

 public:
  float FuelPlus = 100;
  float MinDistance = 2;

  void onStart() override;
};

// Items with no behaviour of their own, kept for the templates that carry them.
class ItemPickup : public Component {
  VALKOR_COMPONENT(ItemPickup, Component)
};

class GetItemDrug : public Component {
  VALKOR_COMPONENT(GetItemDrug, Component)

 public:
  int Size = 5;
  int Spacing = 3;
};

}  // namespace valkor
