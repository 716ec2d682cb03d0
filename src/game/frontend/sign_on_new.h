#pragma once
// The character calendar: 200 coins on day 0 and a character on each of days 1-6, each day given
// once per install. A day whose date has come (the day counter counts the later calendar dates on
// which the calendar was shown) is signed for free; a day still ahead is signed early by a rewarded
// advertisement. The counter never passes day 6. All state lives in the profile store; a value
// there the store cannot read as a date counts as never signed.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/ui_controls.h"
#include "engine/ui_rect.h"
#include "game/frontend/cions.h"

namespace valkor {

class SignOnNew : public Component {
  VALKOR_COMPONENT(SignOnNew, Component)

 public:
  static constexpr int kDays = 7;
  static constexpr int kDayZeroCoins = 200;
  // The character granted by days 1-6 (day 0 gives coins).
  static constexpr int kCharacters[kDays] = {-1, 16, 1, 6, 15, 2, 3};

  std::vector<Ref<SceneObject>> marks, signBtn, signExtra, days;
  Ref<SceneObject> rewardPannel;
  Ref<Image> icon;
  std::vector<std::string> sprites;  // the reward picture of each day
  Ref<SceneObject> awardPanel;
  Ref<Image> awardIcon;
  Ref<SceneObject> okBtn, SignBtn;
  Ref<SceneObject> coins;
  Ref<SceneObject> CoinPrefab;
  Ref<Toggle> isDouble;
  std::vector<Ref<SceneObject>> btn;  // the three groups of the reward area
  std::vector<Ref<Component>> ligths;  // decorative lights, enabled when shown
  Ref<Cions> home;  // the home screen's coin label; the instance when not set
  int dayId = 0;    // the last day signed through an advertisement
  int signCount = 0;

  // Moves the day counter when today's date differs from the stored one; signCount is the count.
  void GetData();
  // The day counter, then each day's mark and buttons.
  void Check();
  // Grants day index (coins or a character); unless quiet shows its picture and queues "160".
  void Award(int index, bool quiet);
  void SignOn(int index);
  void SignOnAds(int index);
  void ContinueSignOn();
  void ExtraReward();

  void onEnable() override;
  void onDisable() override;

 private:
  bool grant(int index, bool quiet, int extraCoins, bool withFlag);
  void doubleSignOn(int index);
  void showAwardPanel(int index);
  void showRewardPanel(int index);
  void updateHome();
  Routine showOkLater();
};

}  // namespace valkor
