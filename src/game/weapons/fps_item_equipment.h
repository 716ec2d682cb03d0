#pragma once
// The base of every item held in the first-person view: which kind it is, the inventory stack it
// was taken from, and the trigger and reload operations the first-person controller calls.

#include <string>

#include "engine/engine.h"
#include "game/items/item_collector.h"

namespace valkor {

class FPSItemEquipment : public Component {
  VALKOR_COMPONENT(FPSItemEquipment, Component)

 public:
  std::string ItemID;
  int ItemIndex = -1;
  std::string Info;  // the HUD's ammunition text
  ItemStack CollectorSlot;
  bool OnFire1 = false;
  bool OnFire2 = false;
  bool IsVisible = true;  // the first-person model is shown

  virtual void Trigger() { OnFire1 = true; }
  virtual void Trigger2() { OnFire2 = true; }
  virtual void OnTriggerRelease() { OnFire1 = false; }
  virtual void OnTrigger2Release() { OnFire2 = false; }
  virtual bool Reload() { return false; }
  virtual void ReloadComplete() {}
  virtual void OnAction() {}
};

}  // namespace valkor
