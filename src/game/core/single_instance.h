#pragma once
// "The first one created (or started) is the instance": the one rule behind the game's singletons
// (the ad queue, the banners, the offers, the tooltips). One slot per world and class; a later
// copy stays a plain component and never replaces the first while it lives. When the instance is
// destroyed the slot empties and the next claim takes it.

#include "engine/world.h"

namespace valkor {

template <class T>
class SingleInstance {
 public:
  // The instance of `w`, or null when none was claimed or it is gone.
  static T* of(World& w) { return w.state<Slot>().instance.get(); }
  // The instance of the world that is stepping, for the static call forms the game exposes; null
  // outside a step.
  static T* current() {
    World* w = World::currentOrNull();
    return w ? of(*w) : nullptr;
  }
  // Makes `self` the instance unless another one lives; true when `self` is (now) the instance.
  static bool claim(T& self) {
    Slot& s = self.world().template state<Slot>();
    if (!s.instance) s.instance = &self;
    return s.instance.get() == &self;
  }

 private:
  struct Slot {
    Ref<T> instance;
  };
};

}  // namespace valkor
