#pragma once
// The online matchmaking service as this build has it: a stand-in that can be started and stopped
// and refuses to create or list online matches, saying the service is unavailable. Online hosting
// from the menu thus ends with that notice and the menu stays where it was.

#include <string>

#include "engine/world.h"

namespace valkor {

struct MatchMaker {
  static constexpr const char* kUnavailable = "matchmaking is unavailable";
  bool running = false;

  void StartMatchMaker() { running = true; }
  void StopMatchMaker() { running = false; }
  // Always refused: no online service is reachable. The timeline says so.
  bool CreateMatch(World& w, const std::string& name, int maxPlayers);

  static MatchMaker& of(World& w) { return w.state<MatchMaker>(); }
};

}  // namespace valkor
