/*
 * Holds the pause from enable to disable. The key contains the component's address, so two live
 * components hold separately and each releases its own hold.
 */
#include "game/effects/change_time_scale.h"

#include <fmt/format.h>

#include "game/ui/pause_holds.h"

namespace valkor {

std::string ChangeTimeScale::key() const {
  return fmt::format("ChangeTimeScale {}", static_cast<const void*>(this));
}

void ChangeTimeScale::onEnable() { PauseHolds::of(world()).hold(world(), key()); }
void ChangeTimeScale::onDisable() { PauseHolds::of(world()).release(world(), key()); }

}  // namespace valkor
