#pragma once
// One safe-zone phase.

#include <cstdint>

namespace valkor {

struct DeadArea {
  float Time = 0;        // seconds of waiting before the shrink starts
  float EscapeTime = 0;  // seconds the shrink takes
  float Radius = 0;      // radius of the safe zone at the end of the phase
  uint8_t Damage = 0;    // damage per tick outside the zone
  bool AirDrop = false;  // a supply plane crosses the new zone
};

}  // namespace valkor
