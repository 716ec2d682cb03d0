#pragma once
// The flying supply offer: after the jump from the plane a button drifts over the screen; tapping
// it, or walking up to the drop box that falls after landing, opens an offer panel with four
// choices (coins, props, a survival item, a trap). A rewarded choice ends the offer for the match:
// no further drop box. Open panels pause the game under the "fly" hold. The first one created is
// the instance.

#include <vector>

#include "engine/engine.h"
#include "game/core/single_instance.h"
#include "game/items/item_data.h"

namespace valkor {

class FlyBtnManager : public Component {
  VALKOR_COMPONENT(FlyBtnManager, Component)

 public:
  static constexpr int kCoins = 50;  // the coin choice's reward

  std::vector<Ref<ItemData>> items;  // 0 prop, 1 survival item, 2 trap
  std::vector<Ref<SceneObject>> titles;
  Ref<SceneObject> title;
  Ref<SceneObject> dropBox;
  Ref<SceneObject> currentDropBox;
  std::vector<Ref<SceneObject>> flyBtns;
  std::vector<Ref<SceneObject>> flyPanels;
  Ref<SceneObject> currengFlyBtn;
  Ref<SceneObject> flyBtn;
  Ref<SceneObject> tempBtn;
  bool isOpen = false;
  int id = 2;

  static FlyBtnManager* _Instance(World& w) { return SingleInstance<FlyBtnManager>::of(w); }

  // The result screens and the in-game menu: the fixed supply button goes; `endOffers` ends the
  // offer for the match (no drop box from then on); `offGround` clears the carousel's landing flag.
  static void closeSupplyButton(World& w, bool endOffers, bool offGround);

  void Init();
  void HideFlyBtn();
  void OpenPanel();
  void ShowAward();
  void FightClick();
  void PropClick();
  void SurvivalClick();
  void TrapClick();
  void HideFight();
  void PropClickClosed();

  // The offer panel of the chosen kind, or null.
  SceneObject* panel() const;

  void onCreate() override { SingleInstance<FlyBtnManager>::claim(*this); }

 private:
  void openOffer();
  // Shows the rewarded placement when it is ready; `reward` runs on this manager while it lives.
  void offer(const char* placement, void (FlyBtnManager::*reward)());
  void rewardCoins();
  static void creditCoins(World& w);
  void rewardProps();
  void rewardSurvival();
  void rewardTrap();
  void beginReward();
  void endReward();
  void give(size_t element, int times);
};

}  // namespace valkor
