/*
 * Asks again at each enabling; an object it deactivates must be reactivated from elsewhere.
 */
#include "game/effects/show_or_hide.h"

#include "game/sdk/unity_call_sdk.h"

namespace valkor {

void ShowOrHide::onEnable() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("59", {"59"})))
    object().setActive(false);
}

}  // namespace valkor
