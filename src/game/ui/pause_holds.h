#pragma once
// The one owner of the game's time scale: every screen that pauses the game holds the pause under
// its own key ("menu", "supply", "health", "bullet", "fly", "airpackage", "lose", "win", ...), and
// the game runs again only when the last hold is released. Two panels over each other thus cannot
// resume the game under the one still open. Pausing and resuming calls are not balanced (a panel
// may be closed twice), so a key held twice is one hold, never a count.
//
// Holds taken while an advertisement shows are marked as such: the plug-in's "advertisement
// closed" messages release those alone. Leaving the match clears every hold.

#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

namespace valkor {

class PauseHolds {
 public:
  enum class Kind : uint8_t { Screen, Advertisement };

  static PauseHolds& of(World& w) { return w.state<PauseHolds>(); }

  // Sets the time scale to 0 and records the hold.
  void hold(World& w, std::string_view key, Kind kind = Kind::Screen);
  // Drops the hold; with none left the time scale becomes 1. A key not held changes nothing.
  void release(World& w, std::string_view key);
  // Drops every advertisement hold; with none left at all the time scale becomes 1.
  void releaseAdvertisements(World& w);
  // Drops every hold and lets the game run.
  void clear(World& w);
  bool held(std::string_view key) const;
  bool paused() const { return !holds_.empty(); }
  // The keys held, in the order they were taken.
  std::vector<std::string> keys() const;

 private:
  struct Hold {
    std::string key;
    Kind kind = Kind::Screen;
  };
  void settle(World& w);
  std::vector<Hold> holds_;
};

// Shorthands for the callers in the game.
inline void pauseHold(World& w, std::string_view key, PauseHolds::Kind kind = PauseHolds::Kind::Screen) {
  PauseHolds::of(w).hold(w, key, kind);
}
inline void pauseRelease(World& w, std::string_view key) { PauseHolds::of(w).release(w, key); }

}  // namespace valkor
