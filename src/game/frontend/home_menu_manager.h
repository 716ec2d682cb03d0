#pragma once
// The home page of the menu: the player's name and coins, the chosen mode, difficulty and match
// size (restored from the profile and stored again on every change), the lock of the second mode,
// the more-games button, and the sign-in panel, popped up at most once per run on its first home
// screen. It starts no match itself: the choice goes to the match-start menu and to GameManager,
// which the match rules read (ModeRules).

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_controls.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

// The page shown: the classic one or the "Rozi Riverez" one.
enum class ModelStateHome : int32_t { Ordinary = 0, Alone = 1 };

class HomeMenuManager : public Component {
  VALKOR_COMPONENT(HomeMenuManager, Component)

 public:
  static constexpr int kToggles = 6;  // 0-2 difficulty (easy, ordinary, difficult), 3-5 size (20, 40, 60)

  Ref<Text> coinText, nameText;
  Ref<SceneObject> signPanel;  // the sign-in calendar
  Ref<SceneObject> pannelModel;
  Ref<Image> modelImage;
  std::vector<std::string> modelsprites;  // classic, Rozi Riverez
  std::vector<Ref<Text>> discriptions;    // classic, Rozi Riverez
  Ref<Text> modelName, modelNumber, modeldifficult;
  Ref<SceneObject> aloneLock;  // its tween has the id "shake"
  Ref<SceneObject> alonehide, ordinaryhide, hideGuide;
  Ref<SceneObject> unlockTip, unlockTip1;
  Ref<SceneObject> moreGame;
  Ref<SceneObject> panelLuckdraw;
  std::vector<Ref<Toggle>> toggles;

  ModelStateHome modelstate = ModelStateHome::Ordinary;
  int coinCount = 0;
  std::vector<int> coinValue;  // one digit per character of the coin text while it rolls
  bool changeCoin = false;

  // The sign-in test, once per run.
  void Check();
  void OrdinaryClick();
  void AloneClick();
  void ChangeEasy(bool on);
  void ChangeOrdinary(bool on);
  void ChangeDifficult(bool on);
  void ChangeFirNumber(bool on);
  void ChangeSecNumber(bool on);
  void ChangeTirNumber(bool on);
  void UnlockAlone();
  void SendMoreGame();
  void ShowModelPannel();
  void ChangeCoin() { changeCoin = true; }
  void StopChangeCoin();
  void UpdateCoins();
  // Shows the selected saved character's name (the roster calls it when the choice changes).
  void UpdateName();

  void onStart() override;
  void onEnable() override;
  void onFrame() override;

 private:
  void selectDifficulty(int difficulty);
  void selectSize(int bots);
  void showCoins();
  // Binds the toggles: each group of three behaves as one choice (a tap on the toggle that is on
  // keeps it on), and a toggle switched on runs its handler.
  void bindToggles();
  void setGroup(int first, int on);
  bool started_ = false;
};

}  // namespace valkor
