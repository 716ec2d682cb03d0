/*
 * Turns down each online match: it logs a warning with the name and player count, notes the
 * refusal on the timeline and returns false.
 */
#include "game/netgame/match_maker.h"

#include <fmt/format.h>

#include "game/core/timeline.h"

namespace valkor {

bool MatchMaker::CreateMatch(World& w, const std::string& name, int maxPlayers) {
  w.log().warning(fmt::format("online match \"{}\" for {} players not created: {}", name, maxPlayers, kUnavailable));
  timeline(w, "menu", std::string("online ") + kUnavailable);
  return false;
}

}  // namespace valkor
