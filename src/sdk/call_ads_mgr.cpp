/*
 * Sends queued ad requests out one at a time: one frame takes the newest off the stack, and a
 * later frame passes it to the plug-in after its delay, or drops it when the plug-in does not
 * report it ready.
 */
#include "sdk/call_ads_mgr.h"

#include "sdk/unity_call_sdk.h"

namespace valkor {

namespace {
struct CallAdsMgrShared {
  Ref<CallAdsMgr> instance;
};
}  // namespace

CallAdsMgr* CallAdsMgr::Instance() { return World::current()->state<CallAdsMgrShared>().instance.get(); }

void CallAdsMgr::onCreate() {
  auto& s = world().state<CallAdsMgrShared>();
  if (!s.instance) {
    s.instance = this;
    world().dontDestroyOnLoad(&object());
  }
}

void CallAdsMgr::CallAds(const std::string& id) {
  if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(id, {})))
    UnityCallSDK::U3dCallSDK(id, {});
}

void CallAdsMgr::onFrame() {
  double now = world().time().realtimeSinceStartup;
  if (!hasCurrent) {
    if (stackAdsId.empty()) return;
    currentAdsInfo = stackAdsId.back();
    stackAdsId.pop_back();
    hasCurrent = true;
    // The delay runs from this frame, not from when the request was stacked.
    delayTime = now;
    return;
  }
  if (now - delayTime >= currentAdsInfo.delayTime) {
    hasCurrent = false;
    CallAds(currentAdsInfo.id);
  }
}

}  // namespace valkor
