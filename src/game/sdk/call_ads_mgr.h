#pragma once
// The interstitial queue: requests wait on a last-in-first-out stack and are shown one at a time,
// each after its delay of real time counted from the moment it leaves the stack (so a paused game
// does not hold them back). A request is served once, ready or not: a placement that is not
// ready shows nothing and is not retried.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

struct AdsInfo {
  std::string id;
  float delayTime = 0;
};

class CallAdsMgr : public Component {
  VALKOR_COMPONENT(CallAdsMgr, Component)

 public:
  std::vector<AdsInfo> stackAdsId;  // back() is the top
  bool hasCurrent = false;
  AdsInfo currentAdsInfo;
  double delayTime = 0;

  // The first queue created in the current world, or null.
  static CallAdsMgr* Instance();
  // Pushes onto the current world's queue; nothing when the world has none.
  static void Push(AdsInfo info) {
    if (CallAdsMgr* m = Instance()) m->AddId(std::move(info));
  }

  void AddId(AdsInfo info) { stackAdsId.push_back(std::move(info)); }
  void CallAds(const std::string& id);

  void onCreate() override;
  void onFrame() override;
};

}  // namespace valkor
