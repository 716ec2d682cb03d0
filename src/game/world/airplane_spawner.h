#pragma once
// Where planes appear: on a circle around this object (radius = its x scale), at its height plus
// Offset.

#include "engine/engine.h"

namespace valkor {

class AirplaneSpawner : public Component {
  VALKOR_COMPONENT(AirplaneSpawner, Component)

 public:
  vec3 Offset{};

  vec3 SpawnPoint() {
    vec2 d = world().random().insideUnitCircle();
    float m = d.magnitude();
    vec3 dir = m > 1e-6f ? vec3{d.x / m, 0, d.y / m} : vec3{1, 0, 0};
    return transform().position() + dir * transform().localScale.x + Offset;
  }
};

}  // namespace valkor
