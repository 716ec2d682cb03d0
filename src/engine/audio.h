#pragma once
// Audio state of one world. Nothing is played; the master volume is read back by tests and by a
// viewer that may draw or play later.

#include "engine/world.h"

namespace valkor {

struct Audio {
  float masterVolume = 1;  // 0 = muted, 1 = full
};

inline Audio& audio(World& w) { return w.state<Audio>(); }

}  // namespace valkor
