#pragma once
// The result screens of a match: the panels "Win" and "Lose" carry one each, told apart by `win`.
// Each time its panel is shown the screen sets itself up: the rank and a native advertisement on a
// win; on the first death of a match the revive offer (paid by a rewarded advertisement, with a
// ten-second countdown and a bonus bag), else the way on. From there the player gives up the
// revive, opens the settlement (coins for kills and placing, credited once per match and doubled
// by a further advertisement), plays again or quits to the menu.
//
// The loss screen's rank is the rank the match computed at the death (`EndgameRanked`), so
// waiting on the screen never improves it. The match end is recorded and the settlement credited
// once per match, whichever of the two screens does it.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/core/enums.h"
#include "game/hud/get_ad_weapon.h"
#include "game/match/network_gameplay_manager.h"

namespace valkor {

class ItemData;

class EndMatchHUD : public Component {
  VALKOR_COMPONENT(EndMatchHUD, Component)

 public:
  Ref<Image> reliveIcon, reliveBtnIcon;
  Ref<Text> PlayerName, KillCount;
  Ref<Text> Rank;   // "#" and the rank
  Ref<Text> Rank2;  // "#" rank "/" players at the start
  Ref<SceneObject> quitBtn;
  Ref<Text> time;  // the revive countdown, whole seconds
  Ref<SceneObject> reliveBtn;
  Ref<SceneObject> relivePanel;
  Ref<SceneObject> quitReliveBtn;
  std::vector<Ref<SceneObject>> gameObjects;  // the result controls
  float timer = 10;
  bool win = false;
  Ref<SceneObject> loadADTip;
  Ref<SceneObject> settlePannel;
  Ref<Text> settleName, settleRank, settleKill, settleCoin, settleTime;
  Ref<SceneObject> settlePannelalone;
  Ref<Text> settleNamealone, settleRankalone, settleKillalone, settleCoinalone, settleTimealone;
  Ref<SceneObject> unlock;
  int allCoin = 0;
  Ref<SceneObject> hide;
  Ref<SceneObject> adtip;
  std::vector<Ref<GetADWeaponRelive>> relives;
  Ref<GetADWeaponRelive> relive;
  Ref<Image> icon, btn;
  Ref<ItemData> item;

  // What one match has settled, shared by both screens: the end is recorded once, the coins are
  // credited once. A new match controller starts a new record.
  struct MatchRecord {
    Ref<NetworkGameplayManager> match;
    bool endRecorded = false;
    bool settled = false;
    int allCoin = 0;
  };
  static MatchRecord& record(World& w);

  // Coins of a settlement: k kills, `alive` the rank, `maxPlayers` the players at the start.
  // Never negative; a rank below 1 counts as 1, a start count of 0 or less gives no kill share.
  static int settlementCoins(ModelState mode, int kills, int alive, int maxPlayers);
  // "mm:ss" under an hour, else "hh:mm:ss"; a duration that is negative or not finite is 0.
  static std::string durationText(double seconds);
  // The rank the screens show: the win's 1, else the rank the match gave the death.
  int rank() const;

  void GetRelive();
  void Relive();
  void WaiveRelive();
  void ShowSettlement();
  void ADDoubleGoin();
  void GetDoubleCoin();
  void QutGame();
  void AgainGmae();
  void EnableSpectre(bool on);
  void ShowHide();

  // The revive offer is up: the countdown runs until the player chooses.
  bool reviveOffered() const;

  void onEnable() override;
  void onFrame() override;

 private:
  void setUp();
  void setUpWin();
  void setUpLoss();
  void commonTexts();
  void chooseBag();
  void recordMatchEnd();
  // Native advertisement "126" over `target` and `button` after the banner is hidden.
  void showNative(Image* target, Image* button, const char* stage);
  void leave(bool again);
  bool reviveOffered_ = false;
};

}  // namespace valkor
