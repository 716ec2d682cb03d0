#pragma once
// The angle clamp of the orbit and fly cameras: an angle below -360 gains 360, one above 360 loses
// 360, then it is clamped to [min, max].

#include <algorithm>

namespace valkor {

inline float ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, std::max(min, max));
}

}  // namespace valkor
