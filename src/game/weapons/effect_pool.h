#pragma once
// Short-lived effect objects (muzzle flashes, tracers, hit marks) taken from a pool per template:
// an expired effect is switched off and handed back for its next use, so that a steady fight
// creates no objects per shot. One pool per world.
//
// The pool itself keeps the time of every live effect and switches the expired ones off once a
// frame (after the frame's components and routines), so that an effect under a parent that was
// hidden meanwhile (a holstered weapon's flash) comes back all the same, and the effects cost the
// frame nothing while they burn.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class EffectPool {
 public:
  static EffectPool& of(World& w);

  // An instance of `proto` at `position` and `rotation` under `parent` (none: the scene), active
  // for `seconds` of game time, then switched off for reuse.
  SceneObject* spawn(World& w, const SceneObject& proto, vec3 position, quat rotation, SceneObject* parent,
                     double seconds);
  // Switches off and takes back every effect whose time is up at the world's time.
  void expire(World& w);
  // Objects instantiated so far, over all templates.
  size_t created() const { return created_; }
  // Effects burning now.
  size_t live() const { return live_.size(); }

 private:
  struct Entry {
    const SceneObject* proto;
    std::vector<Ref<SceneObject>> free;  // switched off, waiting
    size_t made = 0;                     // instances made of it: room kept in `free` for them all
  };
  struct Live {
    double until;
    uint64_t order;  // spawn order: equal times expire in it
    size_t entry;
    Ref<SceneObject> object;
  };
  static bool later(const Live& a, const Live& b) {
    return a.until != b.until ? a.until > b.until : a.order > b.order;
  }
  std::vector<Entry> entries_;
  std::vector<Live> live_;  // a heap, the next to expire on top
  uint64_t order_ = 0;
  size_t created_ = 0;
  bool clocked_ = false;
};

// Marks a pooled effect and says when it goes out and which pool entry takes it back.
class PooledEffect : public Component {
  VALKOR_COMPONENT(PooledEffect, Component)

 public:
  double until = 0;  // game time
  size_t entry = 0;  // its pool entry
};

}  // namespace valkor
