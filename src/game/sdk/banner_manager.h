#pragma once
// The banner widgets: the top banner picture and its button (BannerManager), and the panels that
// carry a native banner while they are open (BannerAdsManager, BannerAdsManagerEnd). A panel
// opens when its object becomes active and closes when it is deactivated or destroyed.

#include <string>

#include "engine/engine.h"
#include "engine/ui_rect.h"

namespace valkor {

class BannerManager : public Component {
  VALKOR_COMPONENT(BannerManager, Component)

 public:
  Ref<Image> banner;     // picture of the top banner
  Ref<Image> bannerBtn;  // its button

  // The first banner manager created in the current world, or null.
  static BannerManager* Instance();
  // Shows or hides the top banner picture's object; nothing when there is none.
  void setBannerShown(bool on);

  void onCreate() override;
  void onStart() override;
};

class BannerAdsManager : public Component {
  VALKOR_COMPONENT(BannerAdsManager, Component)

 public:
  Ref<Image> icon;  // marks the native banner's rectangle
  Ref<Image> btn;   // and its button
  std::string sceneStageName;

  void onEnable() override;
  void onDisable() override;
};

class BannerAdsManagerEnd : public Component {
  VALKOR_COMPONENT(BannerAdsManagerEnd, Component)

 public:
  Ref<Image> icon;
  Ref<Image> btn;

  void onEnable() override;
  void onDisable() override;
};

// Opening a banner panel: stop the banner timer, make the button transparent, close the native
// banner, hide the top banner and place the native banner "126" over icon and btn.
void openBannerPanel(Image* icon, Image* btn, std::string_view sceneStage);

}  // namespace valkor
