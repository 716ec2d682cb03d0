/*
 * Keeps or drops the using character by its distance on each frame, and toggles doors by key.
 */
#include "game/world/object_trigger.h"

namespace valkor {

void ObjectTrigger::Pickup(Ref<SceneObject> character) { characterTemp = character; }

void ObjectTrigger::onFrame() {
  SceneObject* c = characterTemp.get();
  if (!c) return;
  vec3 d = transform().position() - (c->transform.position() + Offset);
  // At exactly DistanceLimit the character still counts as within reach.
  if (d.magnitude() > DistanceLimit)
    onTriggerExitStep();
  else
    onTriggerStayStep();
}

void DoorFrame::AccessDoor(const std::string& key) {
  if (key != DoorKey) return;
  IsOpen = !IsOpen;
}

void DoorOpener::Pickup(Ref<SceneObject> character) {
  // The door's own key is passed, so each use toggles it.
  if (DoorFrame* door = Door.get()) door->AccessDoor(door->DoorKey);
  ObjectTrigger::Pickup(character);
}

}  // namespace valkor
