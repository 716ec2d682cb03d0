#pragma once
// The player's name as the home screen shows it: the stored "user_name", or "Becky" before the
// player has one.

#include <string>

#include "engine/engine.h"

namespace valkor {

std::string homePlayerName(World& w);

}  // namespace valkor
