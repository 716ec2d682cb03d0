/*
 * Stateless intersection maths on world-space collider shapes: rays against a shape or its bounds,
 * and an upright capsule (a vertical segment swept by a radius) against a shape. validate() has to
 * run on a shape before the rest, because it makes an unusable shape inert and fills in its
 * bounds. rayShape() and contact() then switch on the kind, and an inert shape gives no result.
 * Boxes are solved in their own frame and the results turned back to world space. Ray directions
 * must be unit length, which the sphere test relies on.
 */
#include "engine/physics_geometry.h"

#include <algorithm>
#include <cmath>

namespace valkor::geom {

namespace {

// Below this length a difference of two points is too short to give a direction, so a substitute
// normal is used.
constexpr float kTiny = 1e-6f;

vec3 absv(vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float comp(vec3 v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
void setComp(vec3& v, int k, float f) { (k == 0 ? v.x : (k == 1 ? v.y : v.z)) = f; }
vec3 clampBox(vec3 p, vec3 h) {
  return {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
}

// Projects the centre onto the ray and steps back by half the chord. With radius 1 at the origin
// and a ray from z = -5 along +z, b = -5, disc = 1 and t = 5 - 1 = 4.
bool raySphere(vec3 c, float r, vec3 o, vec3 d, float maxT, RayHit& hit) {
  vec3 m = o - c;
  if (m.sqrMagnitude() <= r * r) return false;
  float b = dot(m, d);
  // From outside, b > 0 means the sphere lies behind the origin.
  if (b > 0) return false;
  // The squared distance of closest approach, computed from the perpendicular so that far rays
  // keep their precision.
  vec3 q = m - d * b;
  float disc = r * r - q.sqrMagnitude();
  if (disc < 0) return false;
  // Rounding can push t just below zero when the origin almost touches the surface.
  float t = std::max(0.f, -b - std::sqrt(disc));
  if (t > maxT) return false;
  hit.t = t;
  hit.normal = (o + d * t - c).normalized();
  if (hit.normal.sqrMagnitude() == 0) hit.normal = -d;
  return true;
}

float segmentDistanceSq(vec3 p, vec3 c, float hs) {
  vec3 q{c.x, std::clamp(p.y, c.y - hs, c.y + hs), c.z};
  return (p - q).sqrMagnitude();
}

// Tries the side of the capsule first, then the two end spheres. The infinite cylinder around the
// axis encloses the whole capsule, so an entry through the side is already the nearest hit and the
// spheres can be skipped.
bool rayCapsule(const ColliderShape& s, vec3 o, vec3 d, float maxT, RayHit& hit) {
  const vec3 c = s.center;
  const float r = s.radius, hs = s.halfSegment;
  if (segmentDistanceSq(o, c, hs) <= r * r) return false;
  bool found = false;
  // Squared horizontal length of the direction. It is near zero for a vertical ray, which can
  // enter only through an end sphere and would make the divisions by a blow up.
  float a = d.x * d.x + d.z * d.z;
  if (a > 1e-12f) {
    float mx = o.x - c.x, mz = o.z - c.z;
    float tc = -(mx * d.x + mz * d.z) / a;
    float qx = mx + d.x * tc, qz = mz + d.z * tc;
    float disc = r * r - (qx * qx + qz * qz);
    if (disc >= 0) {
      // disc is a squared horizontal distance; dividing by a converts the half chord to length
      // along the slanted ray.
      float t = tc - std::sqrt(disc / a);
      if (t >= 0 && t <= maxT && std::fabs(o.y + d.y * t - c.y) <= hs) {
        hit.t = t;
        hit.normal = vec3{mx + d.x * t, 0, mz + d.z * t}.normalized();
        found = true;
      }
    }
  }
  if (found) return true;
  RayHit h;
  float best = maxT;
  for (float sign : {1.f, -1.f}) {
    // Passing best as the limit makes the second sphere count only if it is no farther than the
    // first.
    if (raySphere(c + vec3{0, sign * hs, 0}, r, o, d, best, h)) {
      if (!found || h.t < best) {
        hit = h;
        best = h.t;
        found = true;
      }
    }
  }
  return found;
}

// Slab test: the ray is inside the box while it is between all three pairs of faces, from the
// latest entry to the earliest exit. Rotation keeps lengths, so t found in the box's frame holds
// in world space too.
bool rayBox(const ColliderShape& s, vec3 o, vec3 d, float maxT, RayHit& hit) {
  vec3 lo = o - s.center, ld = d;
  if (s.rotated) {
    quat inv = s.rotation.inverse();
    lo = inv * lo;
    ld = inv * ld;
  }
  const vec3 h = s.halfExtents;
  if (std::fabs(lo.x) <= h.x && std::fabs(lo.y) <= h.y && std::fabs(lo.z) <= h.z) return false;
  float tEnter = -kInfinity, tExit = kInfinity;
  int axis = -1;
  float axisSign = 0;
  for (int k = 0; k < 3; ++k) {
    float ok = comp(lo, k), dk = comp(ld, k), hk = comp(h, k);
    // Parallel to this pair of faces: the ray either misses outright or the pair sets no limit.
    if (std::fabs(dk) < 1e-12f) {
      if (ok < -hk || ok > hk) return false;
      continue;
    }
    float t1 = (-hk - ok) / dk, t2 = (hk - ok) / dk;
    float sign = -1;  // entering through the -k face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    // The last slab entered is the face that is hit. On an exact tie, as at an edge, the earlier
    // axis supplies the normal.
    if (t1 > tEnter) {
      tEnter = t1;
      axis = k;
      axisSign = sign;
    }
    tExit = std::min(tExit, t2);
  }
  // The origin is outside, so a ray that meets the box enters it at tEnter >= 0.
  if (axis < 0 || tEnter > tExit || tExit < 0 || tEnter < 0 || tEnter > maxT) return false;
  vec3 n{};
  setComp(n, axis, axisSign);
  hit.t = tEnter;
  hit.normal = s.rotated ? s.rotation * n : n;
  return true;
}

bool rayGround(const ColliderShape& s, vec3 o, vec3 d, float maxT, RayHit& hit) {
  float y = s.center.y;
  if (o.y <= y || d.y >= 0) return false;
  float t = (y - o.y) / d.y;
  // Written as a negation so that a NaN t is a miss as well.
  if (!(t <= maxT)) return false;
  hit.t = t;
  hit.normal = vec3::up();
  return true;
}

}  // namespace

Bounds boundsOf(const ColliderShape& s) {
  const vec3 c = s.center;
  switch (s.kind) {
    case ColliderShape::Kind::Sphere: {
      vec3 e{s.radius, s.radius, s.radius};
      return {c - e, c + e};
    }
    case ColliderShape::Kind::Capsule: {
      vec3 e{s.radius, s.radius + s.halfSegment, s.radius};
      return {c - e, c + e};
    }
    case ColliderShape::Kind::Box: {
      vec3 e = s.halfExtents;
      if (s.rotated) {
        // Each world extent is the sum of what the three turned half axes contribute to it. Half
        // extents (2, 1, 1) turned 90 degrees about y give (1, 1, 2).
        e = absv(s.rotation * vec3{s.halfExtents.x, 0, 0}) + absv(s.rotation * vec3{0, s.halfExtents.y, 0}) +
            absv(s.rotation * vec3{0, 0, s.halfExtents.z});
      }
      return {c - e, c + e};
    }
    case ColliderShape::Kind::Ground:
      return {{-kInfinity, -kInfinity, -kInfinity}, {kInfinity, c.y, kInfinity}};
    case ColliderShape::Kind::None: break;
  }
  // Inverted bounds, min above max, so that Bounds::intersects() fails against finite bounds.
  return {{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}};
}

void validate(ColliderShape& s) {
  bool ok = finite(s.center);
  switch (s.kind) {
    case ColliderShape::Kind::Sphere: ok = ok && finite(s.radius) && s.radius > 0; break;
    case ColliderShape::Kind::Capsule:
      ok = ok && finite(s.radius) && s.radius > 0 && finite(s.halfSegment) && s.halfSegment >= 0;
      break;
    case ColliderShape::Kind::Box:
      ok = ok && finite(s.halfExtents) && s.halfExtents.x > 0 && s.halfExtents.y > 0 &&
           s.halfExtents.z > 0 && std::isfinite(s.rotation.x) && std::isfinite(s.rotation.y) &&
           std::isfinite(s.rotation.z) && std::isfinite(s.rotation.w);
      break;
    case ColliderShape::Kind::Ground: break;
    case ColliderShape::Kind::None: ok = false; break;
  }
  if (!ok) s.kind = ColliderShape::Kind::None;
  // Follows the decision on the kind, so that a rejected shape gets the inverted bounds and not
  // ones built from bad numbers.
  s.bounds = boundsOf(s);
}

// Starting tmin at 0 makes an origin inside the bounds count as a hit, unlike in rayShape(): the
// shape within may still lie ahead.
bool rayBounds(const Bounds& b, vec3 o, vec3 d, float maxT) {
  float tmin = 0, tmax = maxT;
  for (int k = 0; k < 3; ++k) {
    float ok = comp(o, k), dk = comp(d, k), lo = comp(b.min, k), hi = comp(b.max, k);
    if (std::fabs(dk) < 1e-12f) {
      if (ok < lo || ok > hi) return false;
      continue;
    }
    float inv = 1.f / dk;
    float t1 = (lo - ok) * inv, t2 = (hi - ok) * inv;
    if (t1 > t2) std::swap(t1, t2);
    // An infinite bound gives an infinite (never NaN) slab time because ok and dk are finite.
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  return true;
}

// On a miss, hit keeps its previous contents.
bool rayShape(const ColliderShape& s, vec3 o, vec3 d, float maxT, RayHit& hit) {
  switch (s.kind) {
    case ColliderShape::Kind::Sphere: return raySphere(s.center, s.radius, o, d, maxT, hit);
    case ColliderShape::Kind::Capsule: return rayCapsule(s, o, d, maxT, hit);
    case ColliderShape::Kind::Box: return rayBox(s, o, d, maxT, hit);
    case ColliderShape::Kind::Ground: return rayGround(s, o, d, maxT, hit);
    case ColliderShape::Kind::None: break;
  }
  return false;
}

namespace {

bool finish(vec3 moverPoint, vec3 shapePoint, float shapeRadius, float radius, float margin,
            vec3 fallbackNormal, Contact& out) {
  vec3 dv = moverPoint - shapePoint;
  float dist = dv.magnitude();
  float depth = shapeRadius + radius - dist;
  if (depth < -margin) return false;
  out.normal = dist > kTiny ? dv / dist : fallbackNormal;
  out.point = shapePoint + out.normal * shapeRadius;
  out.depth = depth;
  return true;
}

bool contactBox(const ColliderShape& s, vec3 bottom, vec3 top, float radius, float margin,
                Contact& out) {
  const vec3 h = s.halfExtents;
  quat inv = s.rotation.inverse();
  vec3 a = bottom - s.center, b = top - s.center;
  if (s.rotated) {
    a = inv * a;
    b = inv * b;
  }
  vec3 segPoint, boxPoint;
  // Holds for unrotated boxes, for boxes turned only about the vertical, and for a segment of no
  // length. An upside-down box swaps the ends, hence the min and max below.
  if (std::fabs(a.x - b.x) < kTiny && std::fabs(a.z - b.z) < kTiny) {
    // Upright in the box's frame: exact closest points.
    float ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
    float lo = std::max(ylo, -h.y), hi = std::min(yhi, h.y);
    float ym, py;
    if (lo <= hi) {
      // Where the heights overlap, every shared height is equally close; the middle keeps the
      // contact point centred.
      ym = py = 0.5f * (lo + hi);
    } else if (ylo > h.y) {
      ym = ylo;
      py = h.y;
    } else {
      ym = yhi;
      py = -h.y;
    }
    segPoint = {a.x, ym, a.z};
    boxPoint = {std::clamp(a.x, -h.x, h.x), py, std::clamp(a.z, -h.z, h.z)};
  } else {
    // The distance from a point moving along the segment to a convex box is convex in the
    // parameter, so a ternary search finds its minimum.
    float t0 = 0, t1 = 1;
    auto f = [&](float t) {
      vec3 p = a + (b - a) * t;
      return (p - clampBox(p, h)).sqrMagnitude();
    };
    // Each round keeps two thirds of the interval, so 40 rounds shrink it to about 1e-7 of the
    // segment.
    for (int i = 0; i < 40; ++i) {
      float m1 = t0 + (t1 - t0) / 3, m2 = t1 - (t1 - t0) / 3;
      if (f(m1) <= f(m2))
        t1 = m2;
      else
        t0 = m1;
    }
    segPoint = a + (b - a) * (0.5f * (t0 + t1));
    boxPoint = clampBox(segPoint, h);
  }
  vec3 dv = segPoint - boxPoint;
  float dist = dv.magnitude();
  vec3 nLocal;
  float depth;
  if (dist > kTiny) {
    nLocal = dv / dist;
    depth = radius - dist;
  } else {
    // The segment reaches inside: push out along the box axis that frees it soonest.
    float best = kInfinity;
    int axis = 1;
    float sign = 1;
    for (int k = 0; k < 3; ++k) {
      float smin = std::min(comp(a, k), comp(b, k)), smax = std::max(comp(a, k), comp(b, k));
      float hk = comp(h, k);
      // The whole segment has to clear the face, so the end farthest from that face sets the
      // distance. With half extents of 1, a segment at x = 0.7 spanning y from -0.2 to 0.8 needs
      // 0.3 toward +x but 1.2 toward +y.
      float pushPos = hk - smin, pushNeg = smax + hk;
      if (pushPos < best) {
        best = pushPos;
        axis = k;
        sign = 1;
      }
      if (pushNeg < best) {
        best = pushNeg;
        axis = k;
        sign = -1;
      }
    }
    nLocal = {};
    setComp(nLocal, axis, sign);
    // Moves the contact point from inside the box onto the face it is pushed out through.
    setComp(boxPoint, axis, sign * comp(h, axis));
    // After the segment has travelled best to the face, the swept radius still has to clear it.
    depth = radius + best;
  }
  if (depth < -margin) return false;
  out.normal = s.rotated ? s.rotation * nLocal : nLocal;
  out.point = s.center + (s.rotated ? s.rotation * boxPoint : boxPoint);
  out.depth = depth;
  return true;
}

}  // namespace

// Needs bottom.y <= top.y and both ends on one vertical line. The normal points from the shape
// toward the mover, and moving by depth along it brings the surfaces just to touching. Gaps up to
// margin are reported with a negative depth.
bool contact(const ColliderShape& s, vec3 bottom, vec3 top, float radius, float margin,
             Contact& out) {
  switch (s.kind) {
    case ColliderShape::Kind::Sphere: {
      vec3 q{bottom.x, std::clamp(s.center.y, bottom.y, top.y), bottom.z};
      return finish(q, s.center, s.radius, radius, margin, vec3::up(), out);
    }
    case ColliderShape::Kind::Capsule: {
      const vec3 c = s.center;
      const float hs = s.halfSegment;
      float lo = std::max(bottom.y, c.y - hs), hi = std::min(top.y, c.y + hs);
      float ym, ys;
      // Overlapping heights share one y, which makes the normal horizontal; otherwise the nearest
      // ends face each other and the normal tilts.
      if (lo <= hi) {
        ym = ys = 0.5f * (lo + hi);
      } else if (bottom.y > c.y + hs) {
        ym = bottom.y;
        ys = c.y + hs;
      } else {
        ym = top.y;
        ys = c.y - hs;
      }
      return finish({bottom.x, ym, bottom.z}, {c.x, ys, c.z}, s.radius, radius, margin, vec3::up(),
                    out);
    }
    case ColliderShape::Kind::Box: return contactBox(s, bottom, top, radius, margin, out);
    case ColliderShape::Kind::Ground: {
      // The plane is solid below, so the lower end alone decides and depth keeps growing as the
      // mover sinks. A radius of 0.5 with bottom 0.45 above the plane gives 0.05.
      float depth = radius - (bottom.y - s.center.y);
      if (depth < -margin) return false;
      out.normal = vec3::up();
      out.point = {bottom.x, s.center.y, bottom.z};
      out.depth = depth;
      return true;
    }
    case ColliderShape::Kind::None: break;
  }
  return false;
}

}  // namespace valkor::geom
