/*
 * Shows the use of a held item: a weapon plays its sound, flash and tracer, a toggle item plays
 * its sound and switches its object on or off. Both first run takeParts at start, which finds the
 * audio source and the character at the hierarchy's root and hands that character the item's
 * damage sounds, unless the list is empty.
 */
#include "game/weapons/item_weapon_equipment.h"

#include "engine/audio_source.h"
#include "engine/random.h"
#include "game/character/character_system.h"
#include "game/weapons/effect_pool.h"
#include "game/weapons/projectile_move.h"

namespace valkor {

namespace {
void playFire(AudioSource* a, const std::string& clip) {
  if (a && a->isActiveAndEnabled() && !clip.empty()) a->playOneShot(clip);
}

template <class T>
void takeParts(T& e) {
  e.audioSource = e.template getComponent<AudioSource>();
  if (auto* c = e.object().root()->template getComponent<CharacterSystem>()) {
    e.character = c;
    if (!e.DamageSound.empty()) c->DamageSound = e.DamageSound;
  }
}
}  // namespace

void ItemWeaponEquipment::onStart() { takeParts(*this); }

void ItemWeaponEquipment::Action(vec3 direction, int num, int spread, uint8_t seed) {
  playFire(audioSource.get(), SoundFire);
  EffectPool& pool = EffectPool::of(world());
  vec3 at = transform().position();
  if (MuzzleFX) pool.spawn(world(), *MuzzleFX, at, transform().rotation(), &object(), 2);
  // A shot of several pellets stops at the flash; with num at 1 or less the loop below runs once.
  if (num > 1 || !ProjectileFX) return;
  Random r(seed);
  auto* move = ProjectileFX->getComponent<ProjectileMove>();
  double life = move ? move->lifeTime : 1;
  for (int i = 0; i < std::max(num, 1); ++i) {
    // x, y and z are drawn in a fixed order, so equal seeds give equal rays. A spread of 20 shifts
    // each axis of the direction by at most 0.02.
    float x = static_cast<float>(r.range(-spread, spread));
    float y = static_cast<float>(r.range(-spread, spread));
    float z = static_cast<float>(r.range(-spread, spread));
    vec3 d = direction + vec3{x, y, z} * 0.001f;
    pool.spawn(world(), *ProjectileFX, at, quat::lookRotation(d), nullptr, life);
  }
}

void ItemToggleEquipment::onStart() { takeParts(*this); }

void ItemToggleEquipment::Action(vec3, int, int, uint8_t) {
  playFire(audioSource.get(), SoundFire);
  if (SceneObject* t = ItemToggle.get()) t->setActive(IsActive);
}

}  // namespace valkor
