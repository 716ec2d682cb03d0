/*
 * Holds the mode and match-size tables and the lookups over them. Lookups by mode or page compute
 * an index, those by words or counts search for an exact match, and both return null when nothing
 * fits. The remaining helpers build on these and turn null into a harmless default.
 */
#include "game/core/mode_rules.h"

#include <array>

namespace valkor {

namespace {

// Row order matters: of() uses the ModelState value as the index, so a row out of place would give
// a mode another mode's rules.
constexpr std::array<ModeRule, 6> kRules{{
    {ModelState::OrdinaryEas, 0, "classic", "Classic mode", "easy", "Mode：Easy", 0, 4, "level_begin_0", "level_end_0",
     false, 1.0, 5, 50},
    {ModelState::OrdinaryOrd, 0, "classic", "Classic mode", "ordinary", "Mode：Ordinary", 1, 6, "level_begin_0",
     "level_end_0", false, 1.5, 5, 50},
    {ModelState::OrdinaryDif, 0, "classic", "Classic mode", "difficult", "Mode：Difficulty", 2, 8, "level_begin_0",
     "level_end_0", false, 2.0, 5, 50},
    {ModelState::AloneEas, 1, "rozi", "Rozi Riverez mode", "easy", "Mode：Easy", 3, 4, "level_begin_1", "level_end_1",
     true, 1.5, 6, 100},
    {ModelState::AloneOrd, 1, "rozi", "Rozi Riverez mode", "ordinary", "Mode：Ordinary", 4, 6, "level_begin_1",
     "level_end_1", true, 2.0, 6, 100},
    {ModelState::AloneDif, 1, "rozi", "Rozi Riverez mode", "difficult", "Mode：Difficulty", 5, 8, "level_begin_1",
     "level_end_1", true, 2.5, 6, 100},
}};

// The default size is taken by position, so the middle entry must stay second.
constexpr std::array<MatchSize, 3> kSizes{{{19, 20, 3.f}, {39, 40, 3.5f}, {59, 60, 4.f}}};

}  // namespace

namespace ModeRules {

std::span<const ModeRule> all() { return kRules; }

const ModeRule* of(ModelState m) {
  int i = static_cast<int>(m);
  return i >= 0 && i < static_cast<int>(kRules.size()) ? &kRules[static_cast<size_t>(i)] : nullptr;
}

const ModeRule* of(std::string_view mode, std::string_view difficulty) {
  for (const ModeRule& r : kRules)
    if (r.modeKey == mode && r.difficultyWord == difficulty) return &r;
  return nullptr;
}

const ModeRule* of(int page, int difficulty) {
  if (page < 0 || page > 1 || difficulty < 0 || difficulty > 2) return nullptr;
  // Each page has three rows: page 1 at difficulty 2 gives 1 * 3 + 2 = 5, the AloneDif row.
  return &kRules[static_cast<size_t>(page * 3 + difficulty)];
}

std::span<const MatchSize> sizes() { return kSizes; }
const MatchSize& defaultSize() { return kSizes[1]; }

const MatchSize* sizeOfBots(int bots) {
  for (const MatchSize& s : kSizes)
    if (s.bots == bots) return &s;
  return nullptr;
}

const MatchSize* sizeOfPlayers(int players) {
  for (const MatchSize& s : kSizes)
    if (s.players == players) return &s;
  return nullptr;
}

ModelState storedMode(int startScene) {
  // ModelState has a fixed underlying type, so casting an arbitrary stored number is well defined
  // and of() can check it afterwards: 7 finds no row and becomes OrdinaryEas.
  return of(static_cast<ModelState>(startScene)) ? static_cast<ModelState>(startScene) : ModelState::OrdinaryEas;
}

const MatchSize& storedSize(int startNumber) {
  const MatchSize* s = sizeOfBots(startNumber);
  return s ? *s : defaultSize();
}

std::optional<int> perHitCap(ModelState m) {
  const ModeRule* r = of(m);
  // Returns no value instead of 0, so a caller can tell "no cap" from a cap that removes nothing.
  if (!r) return std::nullopt;
  return r->perHitCap;
}

float zoneFactor(ModelState m, int botMax) {
  const ModeRule* r = of(m);
  // AloneOrd with 59 bots gives 4, with 30 bots 1, and OrdinaryOrd gives 1 for any count.
  if (!r || r->page != 1) return 1.f;
  const MatchSize* s = sizeOfBots(botMax);
  return s ? s->aloneZoneFactor : 1.f;
}

bool onlyPlayersAreTargets(ModelState m) {
  const ModeRule* r = of(m);
  return r && r->onlyPlayersAreTargets;
}

}  // namespace ModeRules

}  // namespace valkor
