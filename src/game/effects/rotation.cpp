/*
 * Adds a turn scaled by frame time, whatever the frame rate.
 */
#include "game/effects/rotation.h"

namespace valkor {

void Rotation::onFrame() { transform().rotate(Axis * static_cast<float>(world().time().deltaTime)); }

}  // namespace valkor
