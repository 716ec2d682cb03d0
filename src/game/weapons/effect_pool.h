#pragma once
// Short-lived effect objects (muzzle flashes, tracers, hit marks) taken from a pool per template:
// an expired effect is switched off and waits for its next use, so that a steady fight creates no
// objects per shot. One pool per world.

#include <cstddef>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class EffectPool {
 public:
  static EffectPool& of(World& w) { return w.state<EffectPool>(); }

  // An instance of `proto` at `position` and `rotation` under `parent` (none: the scene), active
  // for `seconds` of game time, then switched off for reuse.
  SceneObject* spawn(World& w, const SceneObject& proto, vec3 position, quat rotation, SceneObject* parent,
                     double seconds);
  // Objects instantiated so far, over all templates.
  size_t created() const { return created_; }

 private:
  struct Entry {
    const SceneObject* proto;
    std::vector<Ref<SceneObject>> objects;
  };
  std::vector<Entry> entries_;
  size_t created_ = 0;
};

// The lifetime of a pooled effect: switches its object off once its time is up.
class PooledEffect : public Component {
  VALKOR_COMPONENT(PooledEffect, Component)

 public:
  double until = 0;  // game time
  void onFrame() override;
};

}  // namespace valkor
