#pragma once
// The loot and inventory views as the HUD dump shows them: the loot marker, the ground grid and
// the inventory list (name and count of every slot that draws), the equipped slots with their
// ammunition line, the drag icon, the details tooltip, the open storage's list ("stock") and the
// action or trade window of a clicked slot ("action").

#include <nlohmann/json.hpp>

#include "engine/world.h"

namespace valkor {

nlohmann::json lootViewsJson(World& w);

}  // namespace valkor
