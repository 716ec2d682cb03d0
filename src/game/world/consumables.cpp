/*
 * Applies a consumable as soon as its object starts, then destroys that object even if nothing was
 * there to receive the effect. Food acts on the human at the hierarchy's root, fuel on the nearest
 * car in range.
 */
#include "game/world/consumables.h"

#include <algorithm>
#include <cmath>

#include "game/character/human_character.h"

namespace valkor {

void ApplyFood::onStart() {
  if (auto* human = object().root()->getComponent<HumanCharacter>()) {
    human->UseHeal(HealthPlus);
    human->UsePill(DrinkPlus);
  }
  world().destroy(&object());
}

void CarControl::ApplyFuel(float amount) {
  // A NaN would pass through std::clamp and stay in Fuel through every later addition.
  if (!std::isfinite(amount)) return;
  // A FuelMax of 0 or less counts as 100, so 90 plus 30 ends at 100.
  Fuel = std::clamp(Fuel + amount, 0.f, FuelMax > 0 ? FuelMax : 100.f);
}

void FuelApplying::onStart() {
  CarControl* best = nullptr;
  float bestDistance = 0;
  vec3 here = transform().position();
  for (CarControl* car : world().findObjectsOfType<CarControl>()) {
    // Relative to its parent: its world position for a car at the top of the scene.
    float d = distance(car->transform().localPosition, here);
    // A car exactly at MinDistance is out of range; of two equally near, the first found wins.
    if (d < MinDistance && (!best || d < bestDistance)) {
      best = car;
      bestDistance = d;
    }
  }
  if (best) best->object().sendMessage("ApplyFuel", FuelPlus);
  world().destroy(&object());
}

}  // namespace valkor
