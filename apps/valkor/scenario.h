#pragma once
// Scripted events for a headless match, read from a file: one event a line,
//
//   <game seconds> <action> <arguments...>      # comment
//   0 spawn Dummy                               # a character without a player id, named Dummy
//   12.0 damage player 30 -1                    # 30 damage to the player's character, attacker -1
//   14 give player ak 1                         # items into a character's inventory
//   15 pickup player                            # the nearest world item within reach
//   16 drop player ak 1                         # back into the world
//   17 equip player helmet                      # onto a point of its type
//   18 inventory player                         # the item-list text as the owning copy holds it
//   19 aim player 10 1.5 40                     # turn the view (a bot: its pointer) toward a point
//   20 fire player 2.5                          # hold the trigger of the held item for 2.5 s
//   21 throw player                             # throw one grenade (or other thrown item) held
//
// Times are game seconds of the match scene, like the timeline's stamps. Characters are named as
// the timeline names them: "player" for the local player's, others by their names.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class CharacterSystem;

struct ScenarioEvent {
  double time = 0;
  std::string action;
  std::vector<std::string> args;
  int line = 0;
};

// Reads a scenario; false with `error` naming the line when anything is wrong.
bool parseScenario(const std::string& text, std::vector<ScenarioEvent>& out, std::string& error);
bool loadScenario(const std::string& path, std::vector<ScenarioEvent>& out, std::string& error);

// Plays the events on the host at their times.
class ScenarioPlayer : public Component {
  VALKOR_COMPONENT(ScenarioPlayer, Component)

 public:
  std::vector<ScenarioEvent> events;
  std::string scene;  // events play only while this scene is loaded

  void onCreate() override;
  void onFrame() override;

 private:
  size_t next_ = 0;
  struct Firing {
    Ref<CharacterSystem> character;
    double until;  // scene time
  };
  std::vector<Firing> firing_;
  void run(const ScenarioEvent& e);
  void runItemAction(const ScenarioEvent& e);
  void runCombatAction(const ScenarioEvent& e);
};

}  // namespace valkor
