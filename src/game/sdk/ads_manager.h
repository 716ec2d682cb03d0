#pragma once
// Three buttons that show the interstitials of the wheel, shop and name screens.

#include "engine/engine.h"

namespace valkor {

class AdsManager : public Component {
  VALKOR_COMPONENT(AdsManager, Component)

 public:
  void ShowLotteryAds();  // "118"
  void ShowShopAds();     // "119"
  void ShowNameAds();     // "120"

  static void describe(Ops<AdsManager>& ops);
};

}  // namespace valkor
