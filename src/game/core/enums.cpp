/*
 * Gives modes and views their printable names and answers questions about a mode, leaving page and
 * command-line lookups to the ModeRules table.
 */
#include "game/core/enums.h"

#include "game/core/mode_rules.h"

namespace valkor {

const char* toString(ModelState m) {
  switch (m) {
    case ModelState::OrdinaryEas: return "OrdinaryEas";
    case ModelState::OrdinaryOrd: return "OrdinaryOrd";
    case ModelState::OrdinaryDif: return "OrdinaryDif";
    case ModelState::AloneEas: return "AloneEas";
    case ModelState::AloneOrd: return "AloneOrd";
    case ModelState::AloneDif: return "AloneDif";
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  return "?";
}

const char* toString(GameView v) {
  switch (v) {
    case GameView::FPS: return "FPS";
    case GameView::TPS: return "TPS";
    case GameView::Both: return "Both";
  }
  return "?";
}

bool isAloneMode(ModelState m) {
  const ModeRule* r = ModeRules::of(m);
  return r && r->page == 1;
}

// Relies on each mode's three values standing together in rising difficulty: AloneOrd is 4, and 4
// % 3 = 1.
int difficultyOf(ModelState m) { return static_cast<int>(m) % 3; }

std::optional<ModelState> modelStateFrom(std::string_view mode, std::string_view difficulty) {
  if (const ModeRule* r = ModeRules::of(mode, difficulty)) return r->state;
  return std::nullopt;
}

}  // namespace valkor
