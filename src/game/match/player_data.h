#pragma once
// One human player of a match, as the player list keeps it.

#include <string>

namespace valkor {

struct PlayerData {
  int ID = 0;     // the player's network id
  int Score = 0;  // kills
  std::string Team;
  int Dead = 0;   // deaths
  std::string Name;
};

}  // namespace valkor
