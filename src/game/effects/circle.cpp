/*
 * Scales the turn by the frame's deltaTime, keeping the speed independent of frame rate.
 */
#include "game/effects/circle.h"

namespace valkor {

void Circle::onFrame() { transform().rotate({0, 0, 30 * static_cast<float>(world().time().deltaTime)}); }

}  // namespace valkor
