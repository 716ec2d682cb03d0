/*
 * Matches an item's keys against this surface's; one empty list against a filled one gives false.
 */
#include "game/world/placing_area.h"

#include <algorithm>

namespace valkor {

bool PlacingArea::KeyPairChecker(const std::vector<std::string>& keys) const {
  if (keys.empty() && KeyPair.empty()) return true;
  return std::any_of(keys.begin(), keys.end(),
                     [this](const std::string& k) { return std::find(KeyPair.begin(), KeyPair.end(), k) != KeyPair.end(); });
}

}  // namespace valkor
