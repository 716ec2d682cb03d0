#pragma once
// Saving of the local player. It gives the player's id its value once per process: the stored
// "UID", or a new one generated and stored.

#include <string>

#include "engine/engine.h"

namespace valkor {

class PlayerSave : public Component {
  VALKOR_COMPONENT(PlayerSave, Component)

 public:
  void onStart() override;

  // Three upper-case hexadecimal numbers joined by "-": whole seconds since 1970-01-01 08:00:00
  // UTC, game time in microseconds, and a random number below one thousand million from the
  // machine's entropy source.
  static std::string GenerateUID(World& w);
};

}  // namespace valkor
