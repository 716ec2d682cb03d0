/*
 * Produces a repeatable stream of 32-bit numbers with the PCG generator and derives floats,
 * integers and points from it. Every draw advances the same state, so equal seeds give equal
 * results only while the calls keep the same order and arguments.
 */
#include "engine/random.h"

namespace valkor {

void Random::reseed(uint64_t seed) {
  state_ = 0;
  // The increment must be odd for the generator to run through all 2^64 states.
  inc_ = (seed << 1u) | 1u;
  nextU32();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  nextU32();
}

uint32_t Random::nextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  // The mask keeps the left shift at 0 when rot is 0; a shift by 32 would be undefined.
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

float Random::value() {
  // 24 random bits over 2^24 - 1, so both 0 and 1 are reachable.
  return static_cast<float>(nextU32() >> 8) / static_cast<float>((1u << 24) - 1u);
}

int Random::range(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns without drawing, so the stream does not advance.
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-shift with rejection: unbiased and identical on every platform.
  uint64_t m = static_cast<uint64_t>(nextU32()) * span;
  auto low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span: for a span of 6 it is 4, so low values 0 to 3 are drawn again.
    auto threshold = static_cast<uint32_t>((0x100000000ULL - span) % span);
    while (low < threshold) {
      m = static_cast<uint64_t>(nextU32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(minInclusive + static_cast<int64_t>(m >> 32));
}

float Random::range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

vec2 Random::insideUnitCircle() {
  // Points in the corners of the square are rejected to keep the density even; after 64 misses the
  // centre is returned.
  for (int i = 0; i < 64; ++i) {
    vec2 p{range(-1.f, 1.f), range(-1.f, 1.f)};
    if (p.sqrMagnitude() <= 1.f) return p;
  }
  return {};
}

vec3 Random::insideUnitSphere() {
  for (int i = 0; i < 64; ++i) {
    vec3 p{range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f)};
    if (p.sqrMagnitude() <= 1.f) return p;
  }
  return {};
}

}  // namespace valkor
