#pragma once
// What the first-person controller asks of the item in the character's hands. The held items of
// the weapons domain derive from it; without one in the hands the controller's item commands do
// nothing.

#include "engine/engine.h"

namespace valkor {

class HeldItem : public Component {
  VALKOR_ABSTRACT_COMPONENT(HeldItem, Component)

 public:
  virtual void Trigger() {}
  virtual void OnTriggerRelease() {}
  virtual void Trigger2() {}
  virtual void OnTrigger2Release() {}
  // True when the item starts a reload.
  virtual bool Reload() { return false; }

 protected:
  HeldItem() = default;
  HeldItem(const HeldItem&) = default;
};

}  // namespace valkor
