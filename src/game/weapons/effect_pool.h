#pragma once
// Short-lived effect objects (muzzle flashes, tracers, hit marks) taken from a pool per template:
// an expired effect is switched off and handed back for its next use, so that a steady fight
// creates no objects per shot. One pool per world.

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
  // An expired instance of pool entry `entry` back for reuse.
  void release(size_t entry, SceneObject& o);
  // Objects instantiated so far, over all templates.
  size_t created() const { return created_; }

 private:
  struct Entry {
    const SceneObject* proto;
    std::vector<Ref<SceneObject>> free;  // switched off, waiting
  };
  std::vector<Entry> entries_;
  size_t created_ = 0;
};

// The lifetime of a pooled effect: switches its object off once its time is up and hands it back.
class PooledEffect : public Component {
  VALKOR_COMPONENT(PooledEffect, Component)

 public:
  double until = 0;  // game time
  size_t entry = 0;  // its pool entry
  void onFrame() override;
};

}  // namespace valkor
