#pragma once
// The record of one hit, delivered to hit receivers as the named message "OnHit".

#include <cstdint>

#include "engine/math.h"

namespace valkor {

struct DamagePackage {
  vec3 Position{};
  vec3 Direction{};
  vec3 Normal{};
  uint8_t Damage = 0;
  int ID = -1;  // attacker id; -1 for none or a non-player
  uint8_t Team = 0;
  uint8_t DamageType = 0;
};

}  // namespace valkor
