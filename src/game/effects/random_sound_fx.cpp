/*
 * Picks a random index below the sound count; with no source or no sounds it plays nothing.
 */
#include "game/effects/random_sound_fx.h"

namespace valkor {

void RandomSoundFX::onStart() {
  audioSource = getComponent<AudioSource>();
  AudioSource* a = audioSource.get();
  if (!a || Sounds.empty()) return;
  a->clip = Sounds[static_cast<size_t>(world().random().range(0, static_cast<int>(Sounds.size())))];
  a->play();
}

}  // namespace valkor
