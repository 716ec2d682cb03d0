/*
 * Shows an interstitial for each of three buttons, but only if the plug-in's answer for that
 * placement counts as ready.
 */
#include "game/sdk/ads_manager.h"

#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {
// The query and the show call use the same id; a placement that isn't ready is skipped silently.
void showIfReady(const char* id) {
  if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(id, {})))
    UnityCallSDK::U3dCallSDK(id, {});
}
}  // namespace

void AdsManager::ShowLotteryAds() { showIfReady("118"); }
void AdsManager::ShowShopAds() { showIfReady("119"); }
void AdsManager::ShowNameAds() { showIfReady("120"); }

void AdsManager::describe(Ops<AdsManager>& ops) {
  ops.message("ShowLotteryAds", &AdsManager::ShowLotteryAds);
  ops.message("ShowShopAds", &AdsManager::ShowShopAds);
  ops.message("ShowNameAds", &AdsManager::ShowNameAds);
}

}  // namespace valkor
