#pragma once
// Geometry of the physics system, in world space: rays and upright capsules against collider
// shapes. Every function is total: degenerate or non-finite input gives "no hit".

#include "engine/physics.h"

namespace valkor::geom {

inline bool finite(float f) { return std::isfinite(f); }
inline bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Bounds of a shape; a shape of kind None gets empty bounds.
Bounds boundsOf(const ColliderShape& s);
// Turns a shape with a non-finite or non-positive size or placement into kind None.
void validate(ColliderShape& s);

// Whether a ray (unit direction) can meet a box before maxT.
bool rayBounds(const Bounds& b, vec3 origin, vec3 dir, float maxT);

struct RayHit {
  float t = 0;
  vec3 normal{};
};
// First entry of a ray (unit direction) into a shape within [0, maxT]; a ray that starts inside
// or on the shape does not hit it.
bool rayShape(const ColliderShape& s, vec3 origin, vec3 dir, float maxT, RayHit& hit);

// The mover: the upright segment from `bottom` to `top` (bottom.y <= top.y, same x and z; equal for
// a sphere), swept by `radius` >= 0.
struct Contact {
  vec3 normal{};  // unit, from the shape toward the mover
  vec3 point{};   // on the shape's surface
  float depth = 0;  // penetration; negative is a gap
};
// Fills `out` when the mover is within `margin` of the shape (depth >= -margin).
bool contact(const ColliderShape& s, vec3 bottom, vec3 top, float radius, float margin,
             Contact& out);

}  // namespace valkor::geom
