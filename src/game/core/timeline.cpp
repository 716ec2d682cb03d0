/*
 * Turns typed events into a kind word and a text and hands both to the world's subscribers. The
 * free functions look up the world's Timeline and call emit, which formats through kindOf and
 * textOf and passes on one TimelineEntry. Printing is left to the readers, for whom stampedLine
 * builds the finished line.
 */
#include "game/core/timeline.h"

#include <fmt/format.h>

#include "engine/utf8.h"

namespace valkor {

namespace {

// Joins several lambdas into one callable, so that std::visit picks the one for the event's type.
// An event type added to the variant without a lambda in each visit fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// For a plain event the view points into the event's own string, so it must not outlive `e`; the
// other kinds are literals.
std::string_view kindOf(const TimelineEvent& e) {
  return std::visit(Overloaded{
                        [](const events::Plain& p) -> std::string_view { return p.kind; },
                        [](const events::BattleStart&) -> std::string_view { return "match"; },
                        [](const events::Death&) -> std::string_view { return "match"; },
                        [](const events::BattleEnd&) -> std::string_view { return "match"; },
                        [](const events::Killed&) -> std::string_view { return "match"; },
                        [](const events::Won&) -> std::string_view { return "match"; },
                        [](const events::Land&) -> std::string_view { return "land"; },
                        [](const events::Hit&) -> std::string_view { return "hit"; },
                        [](const events::Kill&) -> std::string_view { return "kill"; },
                        [](const events::BotSpawned&) -> std::string_view { return "bot"; },
                    },
                    e);
}

std::string textOf(const TimelineEvent& e) {
  return std::visit(
      Overloaded{
          [](const events::Plain& p) { return p.text; },
          [](const events::BattleStart&) { return std::string("battle start"); },
          [](const events::Death& d) { return fmt::format("death {} rank {}", quote(d.name), d.rank); },
          [](const events::BattleEnd& b) {
            // The bare word none cannot be confused with a character called none, whose name is
            // printed in quotes.
            return "battle end winner " + (b.winner.empty() ? std::string("none") : quote(b.winner));
          },
          [](const events::Killed& k) { return fmt::format("killed rank {}", k.rank); },
          [](const events::Won&) { return std::string("won rank 1"); },
          [](const events::Land& l) { return quote(l.name); },
          [](const events::Hit& h) {
            // Victim Bob, lost 30, hp 70 and by zone give: "Bob" -30 hp 70 by zone. `by` is
            // appended as it is because it arrives already formatted; quoting it here would escape
            // its quotes.
            std::string t = fmt::format("{} -{} hp {}", quote(h.victim), h.lost, h.hp);
            if (!h.by.empty()) t += " by " + h.by;
            return t;
          },
          [](const events::Kill& k) {
            // The recorded attacker takes precedence over killerId, even when that is -1.
            if (!k.by.empty()) return fmt::format("{} {}", k.by, quote(k.victim));
            return fmt::format("{} {}", k.killerId == -1 ? std::string("-1") : quote(k.killer), quote(k.victim));
          },
          [](const events::BotSpawned& b) { return quote(b.name) + " spawned"; },
      },
      e);
}

void Timeline::emit(const TimelineEvent& e) {
  // With no reader the formatting is skipped altogether, so an unread event costs little.
  if (subs_.empty()) return;
  // The entry holds only a reference and views, into `e` and this local string; a subscriber that
  // keeps anything past the call must copy it.
  std::string text = textOf(e);
  subs_.call(TimelineEntry{e, kindOf(e), text});
}

int Timeline::subscribe(TextSubscriber s) {
  return subs_.add([s = std::move(s)](const TimelineEntry& e) { s(e.kind, e.text); });
}

void timeline(World& w, const TimelineEvent& e) { Timeline::of(w).emit(e); }

void timeline(World& w, std::string_view kind, std::string_view text) { Timeline::of(w).emit(kind, text); }

std::string quote(std::string_view text) {
  std::string out = "\"";
  // Only the text passes through the escaping; the enclosing quotes are added directly around it.
  utf8::appendPrintable(out, text, true);
  out += '"';
  return out;
}

std::string stampedLine(double time, std::string_view kind, std::string_view text) {
  // The time is padded to seven characters: 8.05 gives "[   8.05] ". From 10000 seconds on the
  // field grows wider and the columns shift.
  std::string out = fmt::format("[{:7.2f}] ", time);
  utf8::appendPrintable(out, kind);
  out += ' ';
  utf8::appendPrintable(out, text);
  return out;
}

}  // namespace valkor
