/*
 * Keeps a list of distinct keys and writes the time scale from it: 0 on each hold, 1 once a
 * release empties the list.
 */
#include "game/ui/pause_holds.h"

#include <algorithm>

namespace valkor {

void PauseHolds::hold(World& w, std::string_view key) {
  if (!held(key)) keys_.emplace_back(key);
  w.time().timeScale = 0;
}

void PauseHolds::release(World& w, std::string_view key) {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it == keys_.end()) return;
  keys_.erase(it);
  // With "menu" and "supply" held, releasing "supply" leaves one key, so the scale stays 0.
  if (keys_.empty()) w.time().timeScale = 1;
}

void PauseHolds::releaseAll(World& w) {
  keys_.clear();
  w.time().timeScale = 1;
}

bool PauseHolds::held(std::string_view key) const {
  return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

}  // namespace valkor
