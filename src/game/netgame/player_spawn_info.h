#pragma once
// Players waiting to be spawned, and the lobby entries they come from.

#include <cstdint>
#include <string>

namespace valkor {

struct PlayerSpawnInfo {
  std::string UserID;
  std::string PlayerName;
  int CharacterIndex = 0;
  uint8_t PlayerTeam = 0;
  std::string CharacterKey;
};

struct PlayerLobby {
  int CharacterIndex = 0;
  std::string playerName;
  uint8_t playerTeam = 0;
  std::string PlayerID;
};

}  // namespace valkor
