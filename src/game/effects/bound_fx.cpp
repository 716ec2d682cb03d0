/*
 * Plays one of Sounds on each collision through the AudioSource found at start; without a source
 * or any sounds, the collision stays silent.
 */
#include "game/effects/bound_fx.h"

namespace valkor {

void BoundFX::onStart() { Audiosource = getComponent<AudioSource>(); }

void BoundFX::onCollisionEnter(const Collision&) {
  AudioSource* a = Audiosource.get();
  if (!a || Sounds.empty()) return;
  a->playOneShot(Sounds[static_cast<size_t>(world().random().range(0, static_cast<int>(Sounds.size())))]);
}

}  // namespace valkor
