/*
 * Does the longer rotation maths: building a quaternion from Euler angles or a facing direction,
 * reading the angles back, and blending rotations. euler() and eulerAngles() share one axis order,
 * so a change to either needs the matching change in the other.
 */
#include "engine/math.h"

namespace valkor {

quat quat::euler(float ex, float ey, float ez) {
  return (angleAxis(ey, vec3::up()) * angleAxis(ex, vec3::right()) * angleAxis(ez, vec3::forward()))
      .normalized();
}

quat quat::lookRotation(vec3 forward, vec3 up) {
  vec3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.f) return {};
  vec3 r = cross(up, f);
  // When up is parallel to f the cross product vanishes, so another axis stands in: with both at
  // (0, 1, 0), this gives r = (-1, 0, 0).
  if (r.sqrMagnitude() < 1e-10f) r = cross(vec3::forward(), f);
  if (r.sqrMagnitude() < 1e-10f) r = vec3::right();
  r = r.normalized();
  vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  quat q;
  // Each branch solves first for a component that is large enough to divide by. Identity has trace
  // 3, so s = 4 and w = 1; a half turn about y has trace -1 and takes the m11 branch, giving y =
  // 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.f) * 2.f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

vec3 quat::eulerAngles() const {
  // Inverse of euler(): yaw about y, pitch about x, roll about z.
  float sinp = 2.f * (w * x - y * z);
  // Rounding can push sinp just past 1, where asin returns NaN, so pitch is pinned to a quarter
  // turn.
  float pitch = std::abs(sinp) >= 1.f ? std::copysign(kPi / 2.f, sinp) : std::asin(sinp);
  float yaw = std::atan2(2.f * (w * y + x * z), 1.f - 2.f * (x * x + y * y));
  float roll = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (x * x + z * z));
  auto wrap = [](float rad) {
    float d = std::fmod(rad * kRad2Deg, 360.f);
    if (d < 0) d += 360.f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (d >= 360.f) d -= 360.f;
    return d;
  };
  return {wrap(pitch), wrap(yaw), wrap(roll)};
}

}  // namespace valkor

namespace valkor {

quat slerp(quat a, quat b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping b makes the blend take the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) approaches zero and the division below loses precision, so
  // a normalized linear blend is used.
  if (d > 0.9995f)
    return quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
  float th = std::acos(std::clamp(d, -1.f, 1.f));
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

float deltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.f);
  // From 350 to 10 the raw difference is -340, which becomes 20.
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace valkor
