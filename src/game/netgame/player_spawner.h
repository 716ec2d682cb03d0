#pragma once
// Spawn points of a level, and the areas the bot spawner draws from.

#include <vector>

#include "engine/engine.h"

namespace valkor {

class PlayerSpawner : public Component {
  VALKOR_COMPONENT(PlayerSpawner, Component)

 public:
  std::vector<vec3> vector3s;
  vec3 Offset{0, 1, 0};
  int Index = 0;

  // Moves itself to one of its positions, chosen uniformly; its position is the spawn point.
  void onCreate() override {
    if (!vector3s.empty())
      transform().setPosition(vector3s[static_cast<size_t>(world().random().range(0, static_cast<int>(vector3s.size())))]);
  }
};

// A marker: its position and scale describe an area of the bot spawner.
class SubSpawner : public Component {
  VALKOR_COMPONENT(SubSpawner, Component)
};

}  // namespace valkor
