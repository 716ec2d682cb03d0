#pragma once
// Plays one of Sounds, chosen uniformly, once when it starts (with an audio source on the object).

#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/engine.h"

namespace valkor {

class RandomSoundFX : public Component {
  VALKOR_COMPONENT(RandomSoundFX, Component)

 public:
  std::vector<std::string> Sounds;
  Ref<AudioSource> audioSource;

  void onStart() override;
};

}  // namespace valkor
