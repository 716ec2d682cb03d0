#pragma once
// The networked character base: every character that takes part in a match (the human player and
// every bot) carries one on an object tagged "Player".

#include <string>

#include "net/network_manager.h"

namespace valkor {

class CharacterSystem : public NetComponent {
  VALKOR_NET_COMPONENT(CharacterSystem, NetComponent)

 public:
  bool IsAlive = true;
  int NetID = -1;  // -1 for bots; the player's id for human players
  std::string UserID;
  std::string UserName;
};

}  // namespace valkor
