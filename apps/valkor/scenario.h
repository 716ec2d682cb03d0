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
//
// On the local player's character, pickup, fire, aim and throw go through the input seam as a
// person's fingers would (a tap of interact; fire held for the seconds; drags in the aiming area
// until the view points at the place; a tap on the grenade's shortcut, then one of fire), fed
// before the next frame. On any other character they act on it directly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class CharacterSystem;
class PilotInput;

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
  // Feeds the input seam with what the local player's lines ask for; the run loop calls it
  // before every frame.
  void beforeFrame();

 private:
  size_t next_ = 0;
  bool fed_ = false;  // beforeFrame runs
  // The local player's lines: due, waiting for the next feed.
  std::vector<ScenarioEvent> seam_;
  std::shared_ptr<PilotInput> hands_;
  double fireUntil_ = -1;  // fire is held until then (scene time), -1 none
  std::optional<vec3> aimAt_;
  double aimUntil_ = 0;
  int throwStage_ = 0;  // 0 none, 1 the shortcut pressed, 2 let go, waiting for the item in the hands
  double throwUntil_ = 0;
  int throwLine_ = 0;
  vec2 throwAt_{};
  bool viaSeam(const ScenarioEvent& e) const;
  void runOnSeam(const ScenarioEvent& e);
  void aimStep(double now);
  void throwStep(double now);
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
