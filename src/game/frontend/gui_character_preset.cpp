/*
 * Runs the character cards and the screen around them: a card reads its ownership from the profile
 * store, draws itself owned or locked, and leads to its character by coins, advertisement or
 * wheel. Buy either pays at once or starts an advertisement whose callback runs BuyChara; both
 * store the ownership first and only then call unlocked, which updates the card and the popup.
 * While changeCoin is set, the loader's onFrame fills the coin text with random digits, and the
 * stored balance returns when the roll stops.
 */
#include "game/frontend/gui_character_preset.h"

#include <fmt/format.h>

#include "engine/tween.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/frontend/character_creator_canvas.h"
#include "game/frontend/cions.h"
#include "game/netgame/main_menu_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/dialog_m.h"
#include "game/ui/panels_manager.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {

void openHome(World& w) {
  if (MainMenuManager* menu = MainMenuManager::menu(w)) menu->OpenPanelByName("Home");
}

void showNotice(World& w, const std::string& text) {
  if (DialogM* d = DialogM::_Instance(w)) d->show(text);
}

}  // namespace

CharacterAcquire acquireOf(int index) {
  switch (index) {
    case 0: return CharacterAcquire::Owned;
    case 8: case 9: case 10: case 11: return CharacterAcquire::Advertisement;
    case 12: case 14: case 17: return CharacterAcquire::Wheel;
    case 15: case 16: return CharacterAcquire::Calendar;
    default: return CharacterAcquire::Coins;
  }
}

std::string_view wheelCharacterName(int index) {
  switch (index) {
    case 12: return "Offender";
    case 14: return "Doctor";
    case 17: return "Voldemort";
    default: return {};
  }
}

bool GUICharacterPreset::owned() {
  return pref::read(*platform(world()).prefs, pref::GetCharacterN, Index) == 1;
}

void GUICharacterPreset::onStart() {
  World& w = world();
  // The handlers are added once per card. Each holds a Ref and tests it, so a click does nothing
  // once the card is gone.
  if (!bound_) {
    bound_ = true;
    Ref<GUICharacterPreset> self(this);
    if (Button* b = btnSelect.get()) b->onClick.add([self] {
        if (self) self->Select();
      });
    if (Button* b = btnBuy.get()) {
      // The button's route is fixed here from Index, so Index must be set before onStart; changing
      // it later would keep the old handler.
      if (acquireOf(Index) == CharacterAcquire::Wheel)
        b->onClick.add([self] {
          if (self) self->ToLuckDraw();
        });
      else
        b->onClick.add([self] {
          if (self) self->Buy();
        });
    }
  }
  Prefs& p = *platform(w).prefs;
  // Whichever card starts first stores the first character as owned; later cards read 1 and skip
  // the write. If the write fails, Refresh still treats index 0 as owned.
  if (pref::read(p, pref::GetCharacterN, 0) == 0)
    if (WriteStatus st = pref::write(p, pref::GetCharacterN, 0, 1); !st)
      w.log().error("GetCharacter0 not stored: " + st.reason);
  Refresh();
}

void GUICharacterPreset::onEnable() {
  if (bound_) Refresh();
}

void GUICharacterPreset::Refresh() {
  // Index 0 counts as owned whatever the store says, so the player has a selectable character even
  // when nothing could be saved.
  bool have = owned() || Index == 0;
  if (acquireOf(Index) == CharacterAcquire::Wheel) {
    setActive(hidecharacter, !have);
    if (have)
      if (Text* t = Name.get()) t->setText(std::string(wheelCharacterName(Index)));
  }
  if (Button* b = btnSelect.get()) b->interactable = have;
  setActive(locked, !have);
  setActive(getButton, !have);
  CharacterManager* roster = Valkor::of(world()).characterManager.get();
  setActive(selected, roster && roster->SelectedCharacter.CharacterIndex == Index);
}

void GUICharacterPreset::Select() {
  World& w = world();
  setActive(selected, true);
  if (CharacterCreatorCanvas* creator = CharacterCreatorCanvas::Instance(w)) creator->ChangeCharacter(Index);
  timeline(w, "roster", fmt::format("select {}", Index));
  openHome(w);
  UnityCallSDK::U3dCallFireBase("select_content", std::to_string(Index));
}

// The card as an owned one, the popup presenting it, and the purchase event.
void GUICharacterPreset::unlocked() {
  // The ownership must already be stored when this runs: the Refresh below redraws from the store
  // and would lock the card again otherwise.
  if (Button* b = btnSelect.get()) b->interactable = true;
  setActive(locked, false);
  setActive(getButton, false);
  if (GUICharacterPresetLoader* l = characterload.get()) {
    l->ShowCharacter(Index);
    setActive(l->tip, false);
  }
  Refresh();
  UnityCallSDK::U3dCallFireBase("buy_content", std::to_string(Index));
}

void GUICharacterPreset::storeFailed(const std::string& reason) {
  world().log().error("character not stored: " + reason);
  timeline(world(), "roster", fmt::format("{} not stored {}", Index, quote(reason)));
  showNotice(world(), "The character could not be saved: " + reason);
}

void GUICharacterPreset::Buy() {
  World& w = world();
  // The coin cards: the ones sold for coins, the first character and the two wheel prizes.
  bool coinCard = (Index >= 0 && Index <= 7) || Index == 12 || Index == 13 || Index == 14;
  // An owned character is never paid for again.
  if (owned()) return;
  if (coinCard) {
    Prefs& p = *platform(w).prefs;
    int32_t coins = pref::coins(p);
    // The second test is needed because a negative price passes the first: with 50 coins and a
    // price of -10, 50 < -10 is false.
    if (coins < price || price < 0) {
      // Short: the tip only over a card that still shows its lock.
      if (SceneObject* l = locked.get(); l && l->activeSelf())
        if (GUICharacterPresetLoader* loader = characterload.get()) setActive(loader->tip, true);
      return;
    }
    PrefChange own = pref::change(pref::GetCharacterN, Index, 1);
    // One status covers both the payment and the ownership, and after.coins is the new balance, so
    // the label below needs no second read.
    pref::CoinBalance after = pref::spendCoins(p, price, {&own, 1});
    if (!after.status) {
      storeFailed(after.status.reason);
      return;
    }
    timeline(w, "roster", fmt::format("buy {} for {} balance {}", Index, price, after.coins));
    if (GUICharacterPresetLoader* l = characterload.get())
      if (Text* t = l->coinText.get()) t->setText(std::to_string(after.coins));
    if (Cions* c = Cions::Instance(w)) c->Init();
    unlocked();
    return;
  }
  if (acquireOf(Index) == CharacterAcquire::Advertisement) {
    // The advertisement id follows the index: card 10 asks for 72 + 10 - 8 = 74.
    std::string id = std::to_string(72 + Index - 8);
    if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(id))) {
      if (SceneObject* t = Valkor::of(w).tip.get()) t->setActive(true);
      return;
    }
    // The unlock waits for the callback, which tests the Ref because the card may be gone by the
    // time it runs.
    Ref<GUICharacterPreset> self(this);
    UnityCallSDK::U3dCallSDKAction([self] {
      if (self) self->BuyChara();
    }, id);
  }
  // Any other card (the calendar's and the fifth spin's characters): nothing.
}

void GUICharacterPreset::BuyChara() {
  if (WriteStatus st = pref::write(*platform(world()).prefs, pref::GetCharacterN, Index, 1); !st) {
    storeFailed(st.reason);
    return;
  }
  timeline(world(), "roster", fmt::format("unlock {}", Index));
  unlocked();
}

// Grants the character like BuyChara, but without the popup or the purchase event; Refresh alone
// redraws the card.
void GUICharacterPreset::GetCharacter() {
  if (WriteStatus st = pref::write(*platform(world()).prefs, pref::GetCharacterN, Index, 1); !st) {
    storeFailed(st.reason);
    return;
  }
  if (Button* b = btnSelect.get()) b->interactable = true;
  Refresh();
}

void GUICharacterPreset::ToLuckDraw() {
  World& w = world();
  if (GUICharacterPresetLoader* l = characterload.get()) {
    // A panel of the menu says so on the timeline when it opens.
    SceneObject* wheel = l->panelLuckdraw.get();
    // A missing wheel or one without a PanelInstance falls through to plain activation.
    if (auto* panel = wheel ? wheel->getComponent<PanelInstance>() : nullptr)
      panel->OpenPanel(true);
    else
      setActive(l->panelLuckdraw, true);
  }
  timeline(w, "roster", "wheel");
  openHome(w);
}

void GUICharacterPresetLoader::onStart() { ShowCoins(); }
// Shown again after coins came from elsewhere (a calendar, the wheel, a match): the balance as stored.
void GUICharacterPresetLoader::onEnable() {
  // During a roll the text belongs to onFrame; StopChangeCoin shows the balance afterwards.
  if (!changeCoin) ShowCoins();
}

void GUICharacterPresetLoader::ShowCoins() {
  if (Text* t = coinText.get()) t->setText(std::to_string(pref::coins(*platform(world()).prefs)));
}

void GUICharacterPresetLoader::ShowCharacter(int index) {
  setActive(characterItem, true);
  // A negative index turns into a huge size_t, so index >= 0 is tested as well. Names and pictures
  // are checked separately because the lists may differ in length; a missing entry leaves the
  // previous content in place.
  size_t i = static_cast<size_t>(index);
  if (Text* t = itemName.get(); t && index >= 0 && i < itemNames.size()) t->setText(itemNames[i]);
  if (Image* im = itemImage.get(); im && index >= 0 && i < itemSprites.size()) im->sprite = itemSprites[i];
}

void GUICharacterPresetLoader::ADCoin() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("58"))) {
    if (SceneObject* t = Valkor::of(world()).tip.get()) t->setActive(true);
    return;
  }
  Ref<GUICharacterPresetLoader> self(this);
  UnityCallSDK::U3dCallSDKAction([self] {
    if (self) self->GetCoin();
  }, "58");
}

void GUICharacterPresetLoader::GetCoin() {
  World& w = world();
  tweens(w).restart("fly1");
  pref::CoinBalance after = pref::addCoins(*platform(w).prefs, kAdCoins);
  if (!after.status) {
    w.log().error("coin could not be saved: " + after.status.reason);
    showNotice(w, "The coins could not be saved: " + after.status.reason);
    return;
  }
  timeline(w, "roster", fmt::format("coins +{} balance {}", kAdCoins, after.coins));
  // The new balance is already stored, so skipping the label during a roll loses nothing.
  if (!changeCoin) ShowCoins();
  if (Cions* c = Cions::Instance(w)) c->Init();
}

void GUICharacterPresetLoader::StopChangeCoin() {
  changeCoin = false;
  ShowCoins();
}

void GUICharacterPresetLoader::onFrame() {
  if (!changeCoin) return;
  std::string digits;
  // One digit is drawn per entry of coinValue, three by default, whatever the length of the real
  // balance.
  for (int& d : coinValue) {
    d = world().random().range(0, 10);
    digits += static_cast<char>('0' + d);
  }
  if (Text* t = coinText.get()) t->setText(digits);
}

void GUICharacterPresetLoader::ReturnHome() { openHome(world()); }

void GUICharacterPresetLoader::ClearCanvas() {
  SceneObject* c = Canvas.get();
  if (!c) return;
  // The child list is copied first, so destroying a child cannot disturb the list being walked.
  for (SceneObject* child : std::vector<SceneObject*>(c->children())) world().destroy(child);
}

}  // namespace valkor
