#pragma once
// The bot spawner of a level: spawns bot templates at random points of its area (or of one of its
// sub-spawner areas) dropped onto the ground, never keeping more than MaxObject alive.

#include <vector>

#include "engine/engine.h"

namespace valkor {

class EnemySpawner : public Component {
  VALKOR_COMPONENT(EnemySpawner, Component)

 public:
  std::vector<Ref<SceneObject>> Objects;  // bot templates
  int MaxObject = 10;
  bool ApplyTeam = false;
  uint8_t Team = 0;
  std::vector<Ref<SceneObject>> Objectives;
  std::vector<Ref<SceneObject>> Spawned;

  // One bot, or null when MaxObject of them still live or there is nothing to spawn.
  SceneObject* Spawn();
  int AliveCount() const;
  // A point of the area, an integer offset of at most half its size from its centre, dropped
  // onto the ground below.
  vec3 RandomPoint();
};

}  // namespace valkor
