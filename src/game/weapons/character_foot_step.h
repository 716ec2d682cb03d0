#pragma once
// Footstep sounds by distance walked: one step every `Delay` units of horizontal movement while
// the character is alive and on the ground.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class AudioSource;
class CharacterSystem;

class CharacterFootStep : public Component {
  VALKOR_COMPONENT(CharacterFootStep, Component)

 public:
  Ref<AudioSource> audios;
  Ref<CharacterSystem> character;
  float delay = 0;  // distance walked since the last step
  std::vector<std::string> FoodSteps;
  float Delay = 3;  // distance between steps; 0 or less counts as 3

  void PlaySound();

  void onStart() override;
  void onFrame() override;

 private:
  bool onGround() const;
};

}  // namespace valkor
