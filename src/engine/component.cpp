/*
 * Connects a component to its object and world: enabling, messages and routines are passed on to
 * the object, world or scheduler that does the work.
 */
#include "engine/component.h"

#include "engine/scene_object.h"
#include "engine/world.h"

namespace valkor {

Transform& Component::transform() const { return object_->transform; }
World& Component::world() const { return object_->world(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && !object_->isTemplate() && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // A template, unattached or dead component only stores the flag; no world activation runs for
  // it.
  if (!object_ || object_->isTemplate() || dead_) return;
  World& w = world();
  WorldScope scope(w);
  if (on)
    w.activate(this);
  else
    w.deactivate(this);
}

void Component::sendMessage(std::string_view name, const MessageArg& arg) const {
  object_->sendMessage(name, arg);
}

// Routines are started under this component's handle, which is what stopAllRoutines() stops by.
RoutineId Component::startRoutine(Routine r) {
  WorldScope scope(world());
  return world().scheduler().start(handle(), std::move(r));
}

void Component::stopRoutine(RoutineId id) { world().scheduler().stop(id); }

void Component::stopAllRoutines() { world().scheduler().stopAll(handle()); }

}  // namespace valkor
