#pragma once
// The timeline: the game's own account of what happened, one event at a time (HUD texts,
// broadcasts, panels, analytics and plug-in calls, match events). The headless program prints it
// stamped with game time and hashes it; tests read it. Nothing in the game depends on it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/subscribers.h"
#include "engine/world.h"

namespace valkor {

class Timeline {
 public:
  using Subscriber = std::function<void(std::string_view kind, std::string_view text)>;

  static Timeline& of(World& w) { return w.state<Timeline>(); }

  // kind: a short word ("hud", "broadcast", "panel", "event", "sdk", ...); text: the rest.
  void emit(std::string_view kind, std::string_view text) { subs_.call(kind, text); }
  int subscribe(Subscriber s) { return subs_.add(std::move(s)); }
  void unsubscribe(int id) { subs_.remove(id); }

 private:
  Subscribers<std::string_view, std::string_view> subs_;
};

// Shorthand for game code: an event on the given world's timeline (a component passes world()).
void timeline(World& w, std::string_view kind, std::string_view text);

// A text in double quotes with quotes and backslashes escaped, for timeline lines.
std::string quote(std::string_view text);

}  // namespace valkor
