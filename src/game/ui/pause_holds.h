#pragma once
// The one owner of the game's time scale while panels pause the game: every panel that pauses
// holds the pause under its own key, and the game runs again only when the last hold is released.
// Two panels over each other thus cannot resume the game under the one still open. A key held
// twice is one hold.

#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

namespace valkor {

class PauseHolds {
 public:
  static PauseHolds& of(World& w) { return w.state<PauseHolds>(); }

  // Sets the time scale to 0 and records the hold.
  void hold(World& w, std::string_view key);
  // Drops the hold; with none left the time scale becomes 1. A key not held changes nothing.
  void release(World& w, std::string_view key);
  // Drops every hold and lets the game run (leaving a match: nothing that paused it stays).
  void releaseAll(World& w);
  bool held(std::string_view key) const;
  bool paused() const { return !keys_.empty(); }

 private:
  std::vector<std::string> keys_;
};

}  // namespace valkor
