/*
 * Counts the grant on the bag and writes the bag's id to the timeline.
 */
#include "game/hud/get_ad_weapon_relive.h"

#include "game/core/timeline.h"

namespace valkor {

void GetADWeaponRelive::Select() {
  ++selected;
  timeline(world(), "relive", "bag " + std::to_string(id));
}

}  // namespace valkor
