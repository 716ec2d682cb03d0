/*
 * Opens the stored address when the "Pickup" message, registered in describe, reaches the
 * component.
 */
#include "game/effects/link_active.h"

#include "game/core/open_url.h"

namespace valkor {

void LinkActive::describe(Ops<LinkActive>& ops) { ops.message("Pickup", &LinkActive::Pickup); }

void LinkActive::Pickup() { openURL(world(), Link); }

}  // namespace valkor
