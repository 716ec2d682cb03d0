#pragma once
// The HUD's equipped-item shortcuts (GUIItemEquippedLoader): one button per weapon point of the
// player's character (the two rifles, the pistol, the melee weapon, the grenade) showing the stack
// that hangs there; a press takes that stack into the hands (EquipWeaponBtn on the same object).
// The HUD refreshes them every frame while the player lives and resets them when the main menu
// starts.

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/items/item_collector.h"

namespace valkor {

class CharacterSystem;

// One shortcut: the point it shows (its index in the inventory's points) and what it shows.
class EquippedShortcut : public Component {
  VALKOR_COMPONENT(EquippedShortcut, Component)

 public:
  int Index = 0;
  Ref<Image> Icon;      // the item's icon, empty sprite when the point is empty
  Ref<Text> ItemName;   // the item's name, empty when the point is empty
  std::weak_ptr<ItemCollector> CurrentItemCollector;
  bool InHands = false;  // the stack shown is the one in use

  ItemStack current() const { return CurrentItemCollector.lock(); }
  // Shows `stack` (none: the empty slot).
  void show(const ItemStack& stack);
};

class GUIItemEquippedLoader : public Component {
  VALKOR_COMPONENT(GUIItemEquippedLoader, Component)

 public:
  std::vector<Ref<EquippedShortcut>> Shortcuts;

  // Every shortcut shows the stack on its point of `character`'s inventory (a character without
  // one empties them).
  void UpdateEquippedShortcut(CharacterSystem& character);
  // Every shortcut empty, as before any character was shown.
  void RestEquipShortcut();
};

}  // namespace valkor
