#pragma once
// Whether the pointer is locked to the game (one per world).

#include "engine/world.h"

namespace valkor {

struct MouseLock {
  bool MouseLocked = false;
  bool IsMobileControl = false;
  static MouseLock& get() { return World::current()->state<MouseLock>(); }
};

}  // namespace valkor
