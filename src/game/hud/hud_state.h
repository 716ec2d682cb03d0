#pragma once
// The HUD as the player sees it, as one line of JSON: the texts, the bars' fill fractions, the
// minimap's circles and timer, the open panels, whether the controls, the minimap and the pointer
// lock are on, and the loot and inventory views (loot_views_state.h). What the program prints with
// --hud-every.

#include <string>

#include "engine/world.h"

namespace valkor {

std::string hudStateJson(World& w);

}  // namespace valkor
