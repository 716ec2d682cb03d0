#pragma once
// Whether the pointer is locked to the game (one per world). Locking hides the pointer; while the
// mobile controls are on the lock is always stored as off and the pointer stays free.

#include "engine/world.h"

namespace valkor {

struct MouseLock {
  bool MouseLocked = false;
  bool IsMobileControl = false;
  bool cursorVisible = true;

  void setLocked(bool locked) {
    MouseLocked = locked && !IsMobileControl;
    cursorVisible = !MouseLocked;
  }
  static MouseLock& of(World& w) { return w.state<MouseLock>(); }
};

}  // namespace valkor
