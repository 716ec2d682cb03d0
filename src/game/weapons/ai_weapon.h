#pragma once
// A bot's weapon: an attached weapon never runs dry, shows no first-person view and makes no sound
// of its own.

#include "engine/engine.h"

namespace valkor {

class FPSWeaponEquipment;

class AIWeapon : public Component {
  VALKOR_COMPONENT(AIWeapon, Component)

 public:
  Ref<FPSWeaponEquipment> EquippedWeapon;

  static void describe(Ops<AIWeapon>& ops) { ops.message("OnAttached", &AIWeapon::OnAttached); }
  // The notice of an item attached to the hands, with the item's object.
  void OnAttached(Ref<SceneObject> item);
};

}  // namespace valkor
