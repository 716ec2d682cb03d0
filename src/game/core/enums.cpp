#include "game/core/enums.h"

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
  return m == ModelState::AloneEas || m == ModelState::AloneOrd || m == ModelState::AloneDif;
}

int difficultyOf(ModelState m) { return static_cast<int>(m) % 3; }

std::optional<ModelState> modelStateFrom(std::string_view mode, std::string_view difficulty) {
  int base;
  if (mode == "classic")
    base = 0;
  else if (mode == "rozi")
    base = 3;
  else
    return std::nullopt;
  int d;
  if (difficulty == "easy")
    d = 0;
  else if (difficulty == "ordinary")
    d = 1;
  else if (difficulty == "difficult")
    d = 2;
  else
    return std::nullopt;
  return static_cast<ModelState>(base + d);
}

}  // namespace valkor
