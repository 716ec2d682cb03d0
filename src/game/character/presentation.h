#pragma once
// Presentation helpers shared by the characters: switching what a copy shows and collides with,
// and copying a pose onto a dead body.

#include "engine/engine.h"

namespace valkor {

// Enables or disables every renderer and every collider of `o` and its descendants.
void setRenderersAndCollidersEnabled(SceneObject& o, bool enable);
// Places `body` (and, recursively, each child of it that has a namesake under `from`) at the pose
// of `from`, pushing rigid bodies by `push` × 5.
void copyPose(SceneObject& from, SceneObject& body, vec3 push);

}  // namespace valkor
