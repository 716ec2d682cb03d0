#pragma once
// A collision sound: when another collider hits the object, one of Sounds, chosen uniformly.

#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/engine.h"

namespace valkor {

class BoundFX : public Component {
  VALKOR_COMPONENT(BoundFX, Component)

 public:
  Ref<AudioSource> Audiosource;
  std::vector<std::string> Sounds;

  void onStart() override;
  void onCollisionEnter(const Collision& c) override;
};

}  // namespace valkor
