/*
 * Turns timeline events into stamped output lines and folds the same bytes into a running hash.
 * The constructor's subscriptions send events to line() and, when verbose, log text straight to
 * print(). line() hashes the string print() returns, so the digest covers the time stamp as well
 * as the text. Both callbacks capture this, so the destructor removes them, and the World must
 * outlive the printer.
 */
#include "timeline_printer.h"

#include <fmt/format.h>

#include "engine/utf8.h"
#include "game/session/session.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/hud/end_match_hud.h"
#include "game/match/network_gameplay_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

TimelinePrinter::TimelinePrinter(World& world, std::FILE* out, bool verbose) : world_(world), out_(out) {
  timelineSub_ = Timeline::of(world).subscribe([this](const TimelineEntry& e) { line(e.kind, e.text); });
  if (verbose)
    logSub_ = world.log().subscribe([this](LogLevel level, std::string_view text) {
      print("log", level == LogLevel::Info ? std::string(text) : fmt::format("{}: {}", toString(level), text));
    });
}

TimelinePrinter::~TimelinePrinter() {
  Timeline::of(world_).unsubscribe(timelineSub_);
  // logSub_ stays 0 unless verbose was set.
  if (logSub_) world_.log().unsubscribe(logSub_);
}

void TimelinePrinter::line(std::string_view kind, std::string_view text) {
  std::string s = print(kind, text);
  for (unsigned char c : s) {
    hash_ ^= c;
    hash_ *= 1099511628211ULL;
  }
  // The returned string has no newline, so it is hashed here; otherwise lines "ab" and "c" would
  // hash like "a" and "bc".
  hash_ ^= '\n';
  hash_ *= 1099511628211ULL;
  ++lines_;
}

std::string TimelinePrinter::print(std::string_view kind, std::string_view text) {
  std::string s = stampedLine(world_.time().timeSinceLevelLoad, kind, text);
  std::fputs(s.c_str(), out_);
  std::fputc('\n', out_);
  return s;
}

void TimelinePrinter::summary(const std::string& text) {
  std::fputs(utf8::printable(text).c_str(), out_);
  std::fputc('\n', out_);
}

std::string resultLine(Session& session) {
  if (!session.matchOver()) return "result: none";
  if (session.won()) return "result: win rank 1";
  NetworkGameplayManager* c = session.controller();
  // With no controller the rank reads 0.
  return fmt::format("result: lose rank {}", c ? c->EndgameRanked : 0);
}

std::string resultScreenLine(World& world) {
  PlayerHUDCanvas* hud = Valkor::of(world).Hud.get();
  for (const char* name : {"Win", "Lose"}) {
    PanelInstance* p = hud ? hud->find(name) : nullptr;
    // A panel that is missing or closed is passed over, so Lose is tried when Win is not open.
    auto* s = p && p->isOpen() ? p->getComponent<EndMatchHUD>() : nullptr;
    if (!s) continue;
    return fmt::format("result-screen rank {} kills {} coins {}", s->Rank2 ? s->Rank2->text() : "#0/0",
                       s->KillCount ? s->KillCount->text() : "0", s->allCoin);
  }
  return "result-screen none";
}

std::string TimelinePrinter::digest() const { return fmt::format("{:016x}", hash_); }

}  // namespace valkor
