#pragma once
// Enumerations shared by the whole game.

#include <cstdint>
#include <optional>
#include <string_view>

namespace valkor {

// Match mode and difficulty chosen on the home screen: 0-2 "Classic mode", 3-5 "Rozi Riverez mode".
enum class ModelState : int32_t {
  OrdinaryEas = 0,
  OrdinaryOrd = 1,
  OrdinaryDif = 2,
  AloneEas = 3,
  AloneOrd = 4,
  AloneDif = 5,
};

enum class GameView : int32_t { FPS = 0, TPS = 1, Both = 2 };

// The ways a network game is entered.
enum class ValkorGameType : int32_t { Connect = 0, HostOnline = 1, HostLan = 2, Single = 3 };

const char* toString(ModelState m);
const char* toString(GameView v);
bool isAloneMode(ModelState m);
// 0 easy, 1 ordinary, 2 difficult.
int difficultyOf(ModelState m);
// From the command line's mode ("classic", "rozi") and difficulty ("easy", "ordinary", "difficult").
std::optional<ModelState> modelStateFrom(std::string_view mode, std::string_view difficulty);

}  // namespace valkor
