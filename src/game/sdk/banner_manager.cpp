/*
 * Swaps the top banner for a native one while a panel is open. Both panel types open through
 * openBannerPanel and close the native banner when disabled, but they leave the shared SDK
 * object's banner state differently.
 */
#include "game/sdk/banner_manager.h"

#include "game/core/single_instance.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

BannerManager* BannerManager::Instance() { return SingleInstance<BannerManager>::current(); }

void BannerManager::onCreate() {
  SingleInstance<BannerManager>::claim(*this);
}

void BannerManager::onStart() {
  if (Image* b = bannerBtn.get()) b->color = Color::white(0);
}

void BannerManager::setBannerShown(bool on) {
  if (Image* b = banner.get()) b->object().setActive(on);
}

// Message "112" goes out before "126" so that an earlier native banner is closed before the new
// one is placed.
void openBannerPanel(Image* icon, Image* btn, std::string_view sceneStage) {
  if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->bannerState = -1;
  if (btn) btn->color = Color::white(0);
  UnityCallSDK::U3dCallSDK("112", {});
  if (BannerManager* bm = BannerManager::Instance()) bm->setBannerShown(false);
  UnityCallSDK::ShowAds("126", icon, btn, sceneStage);
}

void BannerAdsManager::onEnable() { openBannerPanel(icon.get(), btn.get(), sceneStageName); }

// Hands the banner's return to DelayBanner, whereas the End panel sets the state to 0 directly.
void BannerAdsManager::onDisable() {
  UnityCallSDK::U3dCallSDK("112", {});
  if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->DelayBanner();
}

void BannerAdsManagerEnd::onEnable() { openBannerPanel(icon.get(), btn.get(), ""); }

void BannerAdsManagerEnd::onDisable() {
  UnityCallSDK::U3dCallSDK("112", {});
  if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->bannerState = 0;
}

}  // namespace valkor
