#pragma once
// The lucky wheel panel of the home screen. The prize is drawn first from the entries' chances
// and the wheel is then steered to stop inside that prize's sector. Two spins are free after each
// match ("LettoryCount" below 2), further spins cost the rewarded advertisement "66". Coin prizes
// pay at once; a character prize grants the character, or 500 coins when it is already owned. The
// fifth spin ever also grants character 17, when that spin finishes.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/color.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/frontend/whell_item_data.h"
#include "game/frontend/whell_mgr.h"
#include "platform/prefs.h"

namespace valkor {

class MyTestWhell : public WhellMgr {
  VALKOR_COMPONENT(MyTestWhell, WhellMgr)

 public:
  static constexpr int kCoinPrizes[6] = {5, 10, 50, 100, 500, 1000};
  static constexpr int kDuplicateCoins = 500;
  static constexpr int kFreeSpins = 2;

  std::vector<WhellItemData> allDatas;  // in sector order
  bool _autoStop = true;
  float _autoStopTime = 3;
  float countTime = 0;
  std::optional<WhellItemData> countCreateData;  // this spin's prize, a copy of its entry
  bool hadcharacter = false;
  double waiteTime = 0;
  Ref<Button> lettoryBtn, lettoryBtnAds, closedBtn, okBnt;
  Ref<SceneObject> panel_coin, panel_character, panel_extra, panel_changecharacter;
  Ref<Text> text_coin, text_character;
  Ref<Image> image_character;
  std::vector<std::string> sprites_character;  // 0 Offender, 1 Doctor
  Ref<Image> slider;  // the progress toward the fifth spin, as its fill
  std::vector<Ref<Graphic>> nums;
  Color color{1, 0.8f, 0, 1};
  Ref<AudioSource> spinSound;

  // Takes the prizes and motion settings of the data folder.
  void apply(const WhellSettings& s);
  // Computes the thresholds and sets the prize handler; false (and the error logged) when there
  // are no prizes.
  bool InitMyWhell();
  // The first entry whose threshold r (0-99) reaches; the last entry when none does.
  const WhellItemData* Draw(int r) const;
  bool MyStartFunc();
  void FinishMoveCallBack();
  void SureClick();
  void StartClick();
  void StartClickAds();
  void RefreshButtons();

  void onCreate() override;
  void onEnable() override;
  void onFrame() override;

 private:
  void countPress();
  void setButtonsInteractable(bool on);
  bool payCoins(int amount, std::span<const PrefChange> along);
  void resumeTime();
  bool closedShown_ = false, offerSent_ = false;
};

}  // namespace valkor
