#pragma once
// Interaction points: a trigger remembers the character that used it while the character stays
// within reach; the door opener also opens or closes its door.

#include <string>

#include "engine/engine.h"

namespace valkor {

class ObjectTrigger : public Component {
  VALKOR_COMPONENT(ObjectTrigger, Component)

 public:
  std::string ActiveText = "Interactive";
  float DistanceLimit = 2;
  vec3 Offset{};
  Ref<SceneObject> characterTemp;  // the character using it now

  static void describe(Ops<ObjectTrigger>& ops) { ops.message("Pickup", &ObjectTrigger::Pickup); }

  virtual void Pickup(Ref<SceneObject> character);
  void onFrame() override;

 protected:
  virtual void onTriggerExitStep() { characterTemp = nullptr; }
  virtual void onTriggerStayStep() {}
};

// A door that opens to the right key.
class DoorFrame : public Component {
  VALKOR_COMPONENT(DoorFrame, Component)

 public:
  std::string DoorKey;
  bool IsOpen = false;

  // Opens a closed door or closes an open one when the key fits (an empty key fits an unlocked
  // door).
  void AccessDoor(const std::string& key);
};

class DoorOpener : public ObjectTrigger {
  VALKOR_COMPONENT(DoorOpener, ObjectTrigger)

 public:
  Ref<DoorFrame> Door;

  void Pickup(Ref<SceneObject> character) override;
};

}  // namespace valkor
