#pragma once
// The roster screen: one card per playable character model and the screen around them. A card is
// owned (selectable) or locked; locked cards are bought with coins, unlocked by a rewarded
// advertisement, or point the player to the lucky wheel, depending on the character. Ownership is
// "GetCharacter" + index in the profile store; a purchase writes the balance and the ownership in
// one transaction, so a failure leaves both as they were and the card locked.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

class GUICharacterPresetLoader;

// How a card's character is acquired.
enum class CharacterAcquire { Owned, Coins, Advertisement, Wheel, Calendar };
// By character index: 0 owned from the start, 1-7 and 13 coins, 8-11 advertisements "72"-"75",
// 12, 14 and 17 the wheel, 15 and 16 the character calendar only; any other index is bought with
// coins.
CharacterAcquire acquireOf(int index);
// The fixed name an owned wheel character shows (12 "Offender", 14 "Doctor", 17 "Voldemort"), or
// empty.
std::string_view wheelCharacterName(int index);

class GUICharacterPreset : public Component {
  VALKOR_COMPONENT(GUICharacterPreset, Component)

 public:
  static constexpr int kCards = 18;

  int Index = 0;
  int price = 0;
  Ref<Text> Name;
  Ref<Button> btnSelect;  // the card's own button
  Ref<Button> btnBuy;     // the buy or get button
  Ref<SceneObject> locked, getButton, hidecharacter, selected;
  Ref<GUICharacterPresetLoader> characterload;

  bool owned();
  // Draws the card from the store: owned or locked, the wheel characters' silhouette and names,
  // and the marker of the selected character.
  void Refresh();

  void Select();
  void Buy();
  void BuyChara();
  void GetCharacter();
  void ToLuckDraw();

  void onStart() override;
  void onEnable() override;

 private:
  void unlocked();
  void storeFailed(const std::string& reason);
  bool bound_ = false;
};

class GUICharacterPresetLoader : public Component {
  VALKOR_COMPONENT(GUICharacterPresetLoader, Component)

 public:
  static constexpr int kAdCoins = 200;

  Ref<Text> coinText;
  Ref<SceneObject> tip;            // shown when the coins are short
  Ref<SceneObject> characterItem;  // the popup presenting a newly acquired character
  std::vector<std::string> itemNames, itemSprites;  // by character index
  Ref<Text> itemName;
  Ref<Image> itemImage;
  Ref<SceneObject> coinPrefab;     // the coin animation ("fly1" tweens)
  Ref<SceneObject> panelLuckdraw;  // the home screen's wheel panel
  Ref<SceneObject> Canvas;         // container whose children ClearCanvas removes
  std::vector<int> coinValue = std::vector<int>(3);
  bool changeCoin = false;

  // The popup with the entries of `index`.
  void ShowCharacter(int index);
  void ShowCoins();

  void ADCoin();
  void GetCoin();
  void ChangeCoin() { changeCoin = true; }
  void StopChangeCoin();
  void ReturnHome();
  void ClearCanvas();

  void onStart() override;
  void onEnable() override;
  void onFrame() override;
};

}  // namespace valkor
