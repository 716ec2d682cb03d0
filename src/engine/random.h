#pragma once
// The project's random generator (PCG32). Range mapping is explicit so that every standard
// library gives the same numbers for the same seed.

#include <cstdint>

#include "engine/math.h"

namespace valkor {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { reseed(seed); }
  void reseed(uint64_t seed);

  uint32_t nextU32();
  // Uniform in [0, 1].
  float value();
  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive]; the bounds may come in either order.
  float range(float minInclusive, float maxInclusive);
  // A point inside the unit disk (radius 1), uniform by area.
  vec2 insideUnitCircle();
  // A point inside the unit ball, uniform by volume.
  vec3 insideUnitSphere();

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace valkor
