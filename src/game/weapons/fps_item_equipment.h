#pragma once
// The base of every item held in the first-person view: which kind it is, the inventory stack it
// was taken from, and the trigger and reload operations the first-person controller calls.

#include <string>

#include "engine/engine.h"
#include "game/character/held_item.h"
#include "game/items/item_collector.h"

namespace valkor {

class FPSItemEquipment : public HeldItem {
  VALKOR_COMPONENT(FPSItemEquipment, HeldItem)

 public:
  std::string ItemID;
  int ItemIndex = -1;
  std::string Info;  // the HUD's ammunition text
  ItemStack CollectorSlot;
  bool OnFire1 = false;
  bool OnFire2 = false;
  bool IsVisible = true;  // the first-person model is shown

  void Trigger() override { OnFire1 = true; }
  void Trigger2() override { OnFire2 = true; }
  void OnTriggerRelease() override { OnFire1 = false; }
  void OnTrigger2Release() override { OnFire2 = false; }
  bool Reload() override { return false; }
  virtual void ReloadComplete() {}
  virtual void OnAction() {}
};

}  // namespace valkor
