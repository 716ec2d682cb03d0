#pragma once
// Takes the item of one equipped slot into the hands, from its key or its button. The call always
// takes the item into the hands; it never puts it away.

#include <optional>

#include "engine/engine.h"
#include "engine/input.h"

namespace valkor {

class GUIItemEquipped;

class ToggleEquipped : public Component {
  VALKOR_COMPONENT(ToggleEquipped, Component)

 public:
  Ref<GUIItemEquipped> Equipped;
  std::optional<valkor::Key> Key;  // none: the slot has only its button

  void onFrame() override;
  // Button actions; the index is not used.
  void EquippedWeapon(int index);
  // Then toggles the "Inventory" panel twice, which refreshes the inventory view and leaves it
  // as it was.
  void EquippedWeaponBtn();

 private:
  bool toggle();
};

}  // namespace valkor
