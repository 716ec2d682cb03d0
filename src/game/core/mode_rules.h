#pragma once
// Every rule that depends on the mode, the difficulty and the match size chosen on the home screen,
// in one table. The match flow (zone timing, start and end events), the bot population (target
// lists, bots spawned), the damage cap and the settlement read their values here and nowhere else.
// A mode value outside the table triggers none of the mode rules.

#include <optional>
#include <span>
#include <string_view>

#include "game/core/enums.h"

namespace valkor {

struct ModeRule {
  ModelState state;
  int page;                         // the home screen's page: 0 classic, 1 Rozi Riverez
  std::string_view modeKey;         // the command line's word: "classic" or "rozi"
  std::string_view modeName;        // shown on the home screen: "Classic mode", "Rozi Riverez mode"
  std::string_view difficultyWord;  // "easy", "ordinary", "difficult" (analytics and command line)
  std::string_view difficultyText;  // shown on the home screen: "Mode：Easy" ...
  int levelIndex;                   // the level preset ("StartScene")
  int perHitCap;                    // the most one hit removes from a character whose HPmax is 100
  std::string_view beginEvent;      // analytics at match start: "level_begin_0" / "level_begin_1"
  std::string_view endEvent;        // analytics at the settlement: "level_end_0" / "level_end_1"
  bool onlyPlayersAreTargets;       // bots target only characters whose HPmax is 100
  // The settlement's coins: floor(M·P·kills) plus a placement term of B (Classic: M·B / alive;
  // Rozi Riverez: B·kills / players at start).
  double coinMultiplier;
  int coinsPerKill;
  int placeBase;
};

// One of the three match sizes: the bots of the match and the characters shown.
struct MatchSize {
  int bots;     // "StartNumber", GameManager.BotMax and BotNumber
  int players;  // bots + the player: "20", "40", "60"
  float aloneZoneFactor;  // the "Rozi Riverez" zone waiting-time factor
};

namespace ModeRules {

// The six rows, in ModelState order.
std::span<const ModeRule> all();
// The row of a mode, or null outside 0-5.
const ModeRule* of(ModelState m);
// The row of the command line's words ("classic"/"rozi", "easy"/"ordinary"/"difficult").
const ModeRule* of(std::string_view mode, std::string_view difficulty);
// The row of mode page 0 (classic) or 1 (Rozi Riverez) at difficulty 0-2; null outside.
const ModeRule* of(int page, int difficulty);

// The three sizes, smallest first; the default is the middle one.
std::span<const MatchSize> sizes();
const MatchSize& defaultSize();
// The size of a bot count, or null for any other count.
const MatchSize* sizeOfBots(int bots);
const MatchSize* sizeOfPlayers(int players);

// The stored "StartScene" as a mode: anything outside 0-5 is the first.
ModelState storedMode(int startScene);
// The stored "StartNumber" as a size: anything but 19, 39 or 59 is the default (39).
const MatchSize& storedSize(int startNumber);

// The cap for one hit on a character whose HPmax is 100; none outside the table.
std::optional<int> perHitCap(ModelState m);
// The factor every zone phase's waiting time is multiplied by at match start: the size's factor in
// the "Rozi Riverez" modes; 1 (times as set) in the others, outside the table and for a size that is
// none of the three (a factor of 0 would close every phase at once).
float zoneFactor(ModelState m, int botMax);
bool onlyPlayersAreTargets(ModelState m);

}  // namespace ModeRules

}  // namespace valkor
