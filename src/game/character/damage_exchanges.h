#pragma once
// Who hurt whom lately, on the server (one record per world): a player's client keeps hearing of
// a character it fought with, however far away it is.

#include <vector>

#include "engine/engine.h"

namespace valkor {

struct DamageExchanges {
  struct Entry {
    int attackerId;           // the attacking player's id
    Ref<SceneObject> victim;  // the character that took the damage
    double time;              // game time
  };
  std::vector<Entry> entries;
  double window = 10;  // seconds an exchange counts

  static DamageExchanges& of(World& w) { return w.state<DamageExchanges>(); }
  // A hit by player `attackerId` (-1: nobody's) on `victim` at `now`.
  void note(int attackerId, SceneObject& victim, double now);
  // Player `playerId` (its character `player`) damaged `other`, or `other` (player id `otherId`,
  // -1 for none) damaged it, within the window before `now`.
  bool between(int playerId, const SceneObject& player, int otherId, const SceneObject& other, double now) const;
};

}  // namespace valkor
