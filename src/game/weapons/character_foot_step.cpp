/*
 * Adds up horizontal distance in `delay` frame by frame and plays a random clip once it reaches
 * the step length, then counts again from zero.
 */
#include "game/weapons/character_foot_step.h"

#include <cmath>

#include "engine/audio_source.h"
#include "game/character/character_system.h"

namespace valkor {

void CharacterFootStep::onStart() {
  if (!character) character = getComponent<CharacterSystem>();
  if (!audios) audios = getComponent<AudioSource>();
}

bool CharacterFootStep::onGround() const {
  CharacterSystem* c = character.get();
  if (!c) return false;
  CharacterMotor* m = c->Motor.get();
  return !m || m->grounded;
}

// One addition per frame, never a loop: a character standing still, or a paused game, adds nothing
// and waits.
void CharacterFootStep::onFrame() {
  CharacterSystem* c = character.get();
  if (!c) return;
  float step = Delay > 0 ? Delay : 3.f;
  if (c->isActiveAndEnabled() && c->IsAlive && onGround() && delay >= step) {
    PlaySound();
    delay = 0;
  }
  // Distance also adds up in the air but stops once a step is due, so a landing plays one sound,
  // not several.
  if (delay < step) {
    vec3 v = c->MoveVelocity;
    float speed = std::sqrt(v.x * v.x + v.z * v.z);
    // A NaN in the sum would fail both comparisons with `step` from then on and silence the steps.
    if (std::isfinite(speed)) delay += speed * static_cast<float>(world().time().deltaTime);
  }
}

void CharacterFootStep::PlaySound() {
  if (!onGround() || FoodSteps.empty()) return;
  const std::string& clip = FoodSteps[static_cast<size_t>(world().random().range(0, static_cast<int>(FoodSteps.size())))];
  if (AudioSource* a = audios.get()) a->playOneShot(clip);
}

}  // namespace valkor
