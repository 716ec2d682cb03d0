#include "game/sdk/call_ads_mgr.h"

#include "game/core/single_instance.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

CallAdsMgr* CallAdsMgr::Instance() { return SingleInstance<CallAdsMgr>::current(); }

void CallAdsMgr::onCreate() {
  if (SingleInstance<CallAdsMgr>::claim(*this)) world().dontDestroyOnLoad(&object());
}

void CallAdsMgr::CallAds(const std::string& id) { UnityCallSDK::ShowGeneralInterstitial(id); }

void CallAdsMgr::onFrame() {
  double now = world().time().realtimeSinceStartup;
  if (!hasCurrent) {
    if (stackAdsId.empty()) return;
    currentAdsInfo = stackAdsId.back();
    stackAdsId.pop_back();
    hasCurrent = true;
    delayTime = now;
    return;
  }
  // Written so that a delay that is not a number serves at once instead of blocking the queue.
  if (!(now - delayTime < currentAdsInfo.delayTime)) {
    hasCurrent = false;
    CallAds(currentAdsInfo.id);
  }
}

}  // namespace valkor
