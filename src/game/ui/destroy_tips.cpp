/*
 * Cancels a pending hide before scheduling a new one, so a reshown notice gets its full time.
 */
#include "game/ui/destroy_tips.h"

namespace valkor {

void DestroyTips::onEnable() {
  cancelCall(&DestroyTips::Hide);
  callLater(2.0, &DestroyTips::Hide);
}

void DestroyTips::Hide() { object().setActive(false); }

}  // namespace valkor
