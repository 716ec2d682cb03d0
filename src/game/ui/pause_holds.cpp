#include "game/ui/pause_holds.h"

#include <algorithm>

namespace valkor {

void PauseHolds::hold(World& w, std::string_view key, Kind kind) {
  auto it = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.key == key; });
  if (it == holds_.end())
    holds_.push_back({std::string(key), kind});
  else if (kind == Kind::Screen)
    it->kind = Kind::Screen;  // a screen hold outlives the advertisement shown over it
  w.time().timeScale = 0;
}

void PauseHolds::release(World& w, std::string_view key) {
  auto it = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.key == key; });
  if (it == holds_.end()) return;
  holds_.erase(it);
  settle(w);
}

void PauseHolds::releaseAdvertisements(World& w) {
  std::erase_if(holds_, [](const Hold& h) { return h.kind == Kind::Advertisement; });
  settle(w);
}

void PauseHolds::clear(World& w) {
  holds_.clear();
  settle(w);
}

void PauseHolds::settle(World& w) {
  if (holds_.empty()) w.time().timeScale = 1;
}

bool PauseHolds::held(std::string_view key) const {
  return std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.key == key; });
}

std::vector<std::string> PauseHolds::keys() const {
  std::vector<std::string> out;
  for (const Hold& h : holds_) out.push_back(h.key);
  return out;
}

}  // namespace valkor
