#pragma once
// The coin calendar: a rising number of coins per day, doubled by a rewarded advertisement. The
// current day moves on by one per later calendar date once the day before was collected, and after
// the seventh day a new week starts with every day uncollected. All state lives in the profile
// store; a last-collection date the store cannot read counts as never collected.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_controls.h"
#include "engine/ui_text.h"

namespace valkor {

class SignReward : public Component {
  VALKOR_COMPONENT(SignReward, Component)

 public:
  static constexpr int kDays = 7;
  static constexpr int kSingle[kDays] = {200, 300, 400, 500, 600, 700, 1000};
  static constexpr int kDoubled[kDays] = {400, 600, 800, 1000, 1200, 1400, 2000};

  std::vector<Ref<SceneObject>> coins, marks, signBtn, resignBtn;
  Ref<SceneObject> rewardPannel;
  Ref<Text> rewardText;
  std::vector<Ref<SceneObject>> btn;  // the two groups of the reward panel
  Ref<SceneObject> CoinPrefab;
  Ref<Toggle> isDouble;
  int indexDay = 0;
  int signindex = 0;

  // -1 when nothing was ever collected, 1 once a later calendar day has begun, 0 otherwise.
  int CheckLastSign() { return CheckLastSign(world()); }
  static int CheckLastSign(World& w);
  // Moves the week on when a later day has begun, then draws the seven days.
  void Refresh();
  void ShowRewardItem(int index);
  void GetSignReward();
  void DobbleReward();
  void GetDoubleReward();
  void Resign(int index);
  void ShowResignItem();

  void onEnable() override { Refresh(); }

 private:
  bool collect(int amount);
  void showTip();
};

}  // namespace valkor
