/*
 * Supplies small vector and quaternion value types and the free functions that combine them,
 * mostly inline. Lengths too small to divide by get a fixed result instead: a zero vector, the
 * identity rotation or a zero angle. Rotating a vector and inverting a quaternion both assume unit
 * length, which products slowly lose to rounding and normalized() restores.
 */
#pragma once
// Vectors and rotations of the engine: 32-bit floats, y up, left-handed (+z forward, +x right).

#include <cmath>
#include <algorithm>

namespace valkor {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

struct vec2 {
  float x = 0, y = 0;
  constexpr vec2() = default;
  constexpr vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr vec2 operator+(vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr vec2 operator-(vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr vec2 operator/(float s) const { return {x / s, y / s}; }
  // Equality compares components exactly, with no tolerance, so computed values that differ by
  // rounding are unequal.
  constexpr bool operator==(const vec2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
};

struct vec3 {
  float x = 0, y = 0, z = 0;
  constexpr vec3() = default;
  constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static constexpr vec3 zero() { return {0, 0, 0}; }
  static constexpr vec3 one() { return {1, 1, 1}; }
  static constexpr vec3 up() { return {0, 1, 0}; }
  static constexpr vec3 down() { return {0, -1, 0}; }
  static constexpr vec3 forward() { return {0, 0, 1}; }
  static constexpr vec3 right() { return {1, 0, 0}; }

  constexpr vec3 operator+(vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr vec3 operator-(vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr vec3 operator-() const { return {-x, -y, -z}; }
  constexpr vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr vec3& operator+=(vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr vec3& operator-=(vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const vec3&) const = default;

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // A vector no longer than 1e-5 becomes exactly zero, so callers can detect a missing direction
  // by testing the result against zero, as lookRotation() does.
  vec3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : vec3{};
  }
};

constexpr vec3 operator*(float s, vec3 v) { return v * s; }
constexpr float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: cross(up, forward) is right, (1, 0, 0), and swapping
// them gives (-1, 0, 0).
constexpr vec3 cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr vec3 scale(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(vec3 a, vec3 b) { return (a - b).magnitude(); }
constexpr vec3 lerp(vec3 a, vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }
// Without the clamp, t outside 0..1 extrapolates: t = 1.5 from 0 to 10 gives 15 on that axis,
// where lerp() stops at 10.
constexpr vec3 lerpUnclamped(vec3 a, vec3 b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }
// Returns the target itself once it is within maxStep, so repeated calls arrive exactly and do not
// overshoot or jitter. From x 0 to 10 with a step of 3 the results are 3, 6, 9, 10. The test for
// zero length also prevents a division by zero when maxStep is negative.
inline vec3 moveTowards(vec3 from, vec3 to, float maxStep) {
  vec3 d = to - from;
  float m = d.magnitude();
  return (m <= maxStep || m == 0.f) ? to : from + d / m * maxStep;
}

// Unit quaternion (x, y, z, w). Euler angles are in degrees, applied z, then x, then y.
struct quat {
  // w defaults to 1, so a default quaternion is the identity and leaves vectors unchanged.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr quat() = default;
  constexpr quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr quat identity() { return {}; }
  constexpr bool operator==(const quat&) const = default;

  static quat angleAxis(float degrees, vec3 axis) {
    vec3 a = axis.normalized();
    // A quaternion stores half the angle: 90 degrees about y gives about (0, 0.707, 0, 0.707). The
    // axis may have any length above the cutoff of normalized().
    float h = degrees * kDeg2Rad * 0.5f, s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  static quat euler(float ex, float ey, float ez);
  static quat euler(vec3 e) { return euler(e.x, e.y, e.z); }
  // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
  static quat lookRotation(vec3 forward, vec3 up = vec3::up());

  // The product a * b applies b first and then a, which is why euler() writes y, x, z to rotate by
  // z first. Swapping the operands generally gives another rotation.
  quat operator*(quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Gives the same result as q * v * inverse(q) for a unit quaternion, using two cross products
  // instead of two full multiplications. A 90 degree turn about y takes (0, 0, 1) to (1, 0, 0).
  vec3 operator*(vec3 v) const {
    vec3 u{x, y, z};
    vec3 t = cross(u, v) * 2.f;
    return v + t * w + cross(u, t);
  }
  // This is the conjugate, which equals the inverse only at unit length.
  constexpr quat inverse() const { return {-x, -y, -z, w}; }
  quat normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > 1e-8f ? quat{x / m, y / m, z / m, w / m} : quat{};
  }
  // Euler angles in degrees, each in [0, 360).
  vec3 eulerAngles() const;
};

// Spherical interpolation from a to b along the shorter arc; t is clamped to 0..1.
quat slerp(quat a, quat b, float t);
// The signed difference from one angle to another in degrees, in -180..180.
float deltaAngle(float from, float to);

// The inputs need not be unit length, since the dot product is divided by both lengths. The clamp
// keeps rounding from pushing the cosine outside acos's range, and a vanishing product of lengths
// yields 0. The result is unsigned, in 0..180 degrees.
inline float angleBetween(vec3 a, vec3 b) {
  float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (d < 1e-15f) return 0.f;
  return std::acos(std::clamp(dot(a, b) / d, -1.f, 1.f)) * kRad2Deg;
}

}  // namespace valkor
