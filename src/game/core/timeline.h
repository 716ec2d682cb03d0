#pragma once
// The timeline: the game's own account of what happened, one event at a time (HUD texts,
// broadcasts, panels, analytics and plug-in calls, match events). The headless program prints it
// stamped with game time and hashes it; tests read it. Nothing in the game depends on it.
//
// An event is typed: the events the program and the tests read (deaths, the winner, landings,
// hits, kills, the local player's result) carry their fields, and every event is formatted once,
// when it is emitted, into the text that is printed and hashed. Readers take the fields, never
// parse the text. Anything else is a plain event: a kind word and its text.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/subscribers.h"
#include "engine/world.h"

namespace valkor {

namespace events {

// Any other event: `kind` is a short word ("hud", "broadcast", "panel", "event", "sdk", ...),
// `text` the rest of the line, already formatted.
struct Plain {
  std::string kind;
  std::string text;
};
// "match battle start"
struct BattleStart {};
// "match death "<name>" rank <rank>": a character fell and placed `rank`.
struct Death {
  std::string name;
  int rank = 0;
};
// "match battle end winner "<name>"" or "... winner none" (empty name).
struct BattleEnd {
  std::string winner;
};
// "match killed rank <rank>": the local player's connection learnt its rank.
struct Killed {
  int rank = 0;
};
// "match won rank 1": the local player's connection won.
struct Won {};
// "land "<name>"": a character touched the ground after the jump.
struct Land {
  std::string name;
};
// "hit "<victim>" -<lost> hp <hp> by <by>": damage the server applied; `by` is the attacker as
// the server's damage record names it (a quoted name, or zone), and the suffix is left out when
// nothing is recorded.
struct Hit {
  std::string victim;
  int lost = 0;
  int hp = 0;
  std::string by{};
};
// "kill "<killer>" "<victim>"": a death as a copy learns of it; killerId -1 (no killer) prints as -1
// unless `by` (the server's damage record, formatted as for Hit) names the attacker.
struct Kill {
  int killerId = -1;
  std::string killer;
  std::string victim;
  std::string by{};
};
// "bot "<name>" spawned"
struct BotSpawned {
  std::string name;
};

}  // namespace events

using TimelineEvent = std::variant<events::Plain, events::BattleStart, events::Death, events::BattleEnd,
                                   events::Killed, events::Won, events::Land, events::Hit, events::Kill,
                                   events::BotSpawned>;

// The line's kind word ("match", "land", ...).
std::string_view kindOf(const TimelineEvent& e);
// The line's text after the kind word: what is printed and hashed.
std::string textOf(const TimelineEvent& e);

// One emitted event with its text, formatted once for every reader.
struct TimelineEntry {
  const TimelineEvent& event;
  std::string_view kind;
  std::string_view text;

  // The event's fields when it is of type T, else null: `if (auto* d = e.as<events::Death>())`.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&event);
  }
};

class Timeline {
 public:
  using Subscriber = std::function<void(const TimelineEntry&)>;
  using TextSubscriber = std::function<void(std::string_view kind, std::string_view text)>;

  static Timeline& of(World& w) { return w.state<Timeline>(); }

  void emit(const TimelineEvent& e);
  void emit(std::string_view kind, std::string_view text) { emit(events::Plain{std::string(kind), std::string(text)}); }
  int subscribe(Subscriber s) { return subs_.add(std::move(s)); }
  // A reader of the text alone (kind word and text, as printed).
  int subscribe(TextSubscriber s);
  void unsubscribe(int id) { subs_.remove(id); }
  // Someone reads the timeline: a line that is costly to format is worth formatting.
  bool listened() const { return !subs_.empty(); }

 private:
  Subscribers<const TimelineEntry&> subs_;
};

// Shorthand for game code: an event on the given world's timeline (a component passes world()).
void timeline(World& w, const TimelineEvent& e);
// A plain event: kind word and text.
void timeline(World& w, std::string_view kind, std::string_view text);

// A name or other outside text in double quotes, for timeline lines: quotes, backslashes and
// everything unprintable escaped (utf8::appendPrintable), so a name can neither end its quotes
// nor start a line of its own. Every name on a timeline line is printed through it.
std::string quote(std::string_view text);

// The printed form of a line, "[   8.05] kind text": game seconds, then the text with
// everything unprintable escaped. Timeline and log lines alike are printed through it.
std::string stampedLine(double time, std::string_view kind, std::string_view text);

}  // namespace valkor
