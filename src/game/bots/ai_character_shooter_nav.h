#pragma once
// The controller of a bot. The match gives it its name and tells it when to fight; what it does
// while fighting (targets, movement, bursts) belongs to the bot's combat behaviour.

#include <string>

#include "engine/engine.h"

namespace valkor {

class AICharacterShooterNav : public Component {
  VALKOR_COMPONENT(AICharacterShooterNav, Component)

 public:
  std::string Name;
  bool Fighting = false;  // while true, the bot looks for a target at each decision step
  Ref<SceneObject> Objective;  // where the spawner sent it, when it has objectives
  // The origin and aim of the bot's shots (the inventory's ray pointer): the controller turns it.
  Ref<SceneObject> Pointer;
};

}  // namespace valkor
