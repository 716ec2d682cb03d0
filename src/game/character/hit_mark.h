#pragma once
// A hit zone on a body part: turns a weapon's damage package into damage on its character.

#include <optional>

#include "game/character/damage_manager.h"

namespace valkor {

class HitMark : public Component {
  VALKOR_COMPONENT(HitMark, Component)

 public:
  Ref<DamageManager> DamageManage;
  Ref<SceneObject> Armor;  // the attachment point whose equipped item protects this zone
  Ref<SceneObject> HitFX;
  float DamageMult = 1;
  int HitboxPhysicLayer = 0;

  static void describe(Ops<HitMark>& ops) { ops.message("OnHit", &HitMark::OnHit); }

  void OnHit(DamagePackage pack);

  // The damage a package does through this zone: armour factor × damage × multiplier, truncated,
  // clamped to 0..255 (never wrapped), with the armour factor clamped to 0..1.
  static uint8_t zoneDamage(uint8_t damage, float mult, std::optional<float> armour);

  // The armour value of the item equipped on `Armor`, when there is one.
  std::optional<float> equippedArmour() const;
};

}  // namespace valkor
