/*
 * Restores the stored mode, difficulty and match size when the page starts, then passes each later
 * choice on to the labels, GameManager and the store. onStart marks the toggles silently and calls
 * the same Change methods that a tap runs, so both paths end in selectDifficulty or selectSize.
 * modelstate decides which mode a difficulty belongs to, so the page has to be settled before a
 * difficulty is applied. The coin text shows the stored balance except while changeCoin is set,
 * when onFrame rolls random digits in it.
 */
#include "game/frontend/home_menu_manager.h"

#include <algorithm>

#include "engine/tween.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/core/valkor.h"
#include "game/frontend/character_creator_canvas.h"
#include "game/frontend/sign_reward.h"
#include "game/netgame/main_menu_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/panels_manager.h"
#include "platform/dates.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {

void show(const Ref<SceneObject>& o, bool on) {
  SceneObject* s = o.get();
  if (!s) return;
  // A panel says so on the timeline when it opens or closes.
  if (auto* panel = s->getComponent<PanelInstance>())
    panel->OpenPanel(on);
  else
    s->setActive(on);
}

void setText(const Ref<Text>& t, std::string value) {
  if (Text* x = t.get()) x->setText(std::move(value));
}

void logFailed(World& w, std::string_view key, const WriteStatus& st) {
  if (!st) w.log().error(std::string(key) + " could not be saved: " + st.reason);
}

// The coin calendar's day index, held to the week and the day after it (0-7).
int clampDay(int d) { return std::clamp(d, 0, SignReward::kDays); }

}  // namespace

void HomeMenuManager::onStart() {
  World& w = world();
  Prefs& prefs = *platform(w).prefs;
  bindToggles();
  Check();

  std::string answer = UnityCallSDK::U3dCallSDKReturnString("902");
  // Only the part before the first comma counts: "1,5" shows the button and "10,1" hides it.
  // Without a comma, find returns npos and the whole answer is compared.
  show(moreGame, answer.substr(0, answer.find(',')) == "1");

  // Set before AloneClick is tried, so that a value still Ordinary afterwards means the second
  // page was refused.
  modelstate = ModelStateHome::Ordinary;
  // Out-of-range stored choices read as the defaults, so a match never sees an unknown mode or size.
  const ModeRule& mode = *ModeRules::of(ModeRules::storedMode(pref::read(prefs, pref::StartScene)));
  setGroup(0, mode.levelIndex % 3);
  if (mode.page == 1) AloneClick();
  // A locked second mode leaves the classic page up: it shows as the classic page.
  if (modelstate == ModelStateHome::Ordinary) OrdinaryClick();
  // The page must be final here, because selectDifficulty combines it with the difficulty. The
  // remainder is the difficulty within a page: level 4 gives 4 % 3 = 1, the middle toggle.
  switch (mode.levelIndex % 3) {
    case 0: ChangeEasy(true); break;
    case 1: ChangeOrdinary(true); break;
    default: ChangeDifficult(true); break;
  }
  const MatchSize& size = ModeRules::storedSize(pref::read(prefs, pref::StartNumber));
  // The subtraction gives an index only because storedSize returns a reference into the sizes()
  // table itself. Index 1 then marks toggle 3 + 1 = 4.
  int sizeIndex = static_cast<int>(&size - ModeRules::sizes().data());
  setGroup(3, sizeIndex);
  switch (sizeIndex) {
    case 0: ChangeFirNumber(true); break;
    case 1: ChangeSecNumber(true); break;
    default: ChangeTirNumber(true); break;
  }

  showCoins();
  int unlock = pref::read(prefs, pref::unlockalone);
  show(unlockTip1, unlock == pref::kUnlockMayUnlock);
  if (unlock == pref::kUnlockUnlocked) show(aloneLock, false);
  logFailed(w, pref::lastLogin.name, pref::write(prefs, pref::lastLogin, compactDate(platform(w).wallClock->localNow())));
  UpdateName();
  // Until this is set, onEnable does nothing; the coins and the name have just been drawn above.
  started_ = true;
}

void HomeMenuManager::onEnable() {
  // Shown again: the balance and the name may have changed meanwhile.
  if (!started_) return;
  showCoins();
  UpdateName();
}

void HomeMenuManager::Check() {
  World& w = world();
  HomeLaunchFlags& flags = HomeLaunchFlags::of(w);
  // The flags come from HomeLaunchFlags and not from this component, so a newly created home page
  // does not repeat the test.
  if (!flags.isFirst) return;
  Prefs& prefs = *platform(w).prefs;
  int d = clampDay(pref::read(prefs, pref::signdays));
  // The day moves on only from one already signed. With day 2 signed and CheckLastSign giving 1,
  // the day becomes 3, and the panel opens if day 3 is unsigned. With 0 it stays at 2 and no panel
  // opens. A sum of 8 is held to 7.
  if (pref::read(prefs, pref::signdayN, d) == 1) {
    int moved = clampDay(d + SignReward::CheckLastSign(w));
    if (moved != d) logFailed(w, pref::signdays.name, pref::write(prefs, pref::signdays, moved));
    // Read again from the store instead of using moved, so the panel follows the day that was
    // really kept.
    d = clampDay(pref::read(prefs, pref::signdays));
  }
  if (pref::read(prefs, pref::signdayN, d) == 0 && flags.isFirstSign) {
    show(signPanel, true);
    flags.isFirstSign = false;
  }
  flags.isFirst = false;
}

void HomeMenuManager::OrdinaryClick() {
  if (Image* i = modelImage.get(); i && !modelsprites.empty()) i->sprite = modelsprites[0];
  modelstate = ModelStateHome::Ordinary;
  // This is the page's easy mode; in onStart the Change call that follows replaces it with the
  // stored difficulty.
  if (GameManager* gm = Valkor::of(world()).gameManager.get()) gm->modelstate = ModelState::OrdinaryEas;
  show(alonehide, true);
  show(ordinaryhide, false);
  setText(modelName, std::string(ModeRules::of(ModelState::OrdinaryEas)->modeName));
  for (size_t i = 0; i < discriptions.size(); ++i)
    if (Text* t = discriptions[i].get()) t->object().setActive(i == 0);
}

void HomeMenuManager::AloneClick() {
  // Returns before anything is changed, which leaves the current page standing; onStart relies on
  // this. Only the locked value is refused, so the may-unlock value passes.
  if (pref::read(*platform(world()).prefs, pref::unlockalone) == pref::kUnlockLocked) {
    show(unlockTip, true);
    return;
  }
  if (Image* i = modelImage.get(); i && modelsprites.size() > 1) i->sprite = modelsprites[1];
  modelstate = ModelStateHome::Alone;
  if (GameManager* gm = Valkor::of(world()).gameManager.get()) gm->modelstate = ModelState::AloneEas;
  show(alonehide, false);
  show(ordinaryhide, true);
  setText(modelName, std::string(ModeRules::of(ModelState::AloneEas)->modeName));
  for (size_t i = 0; i < discriptions.size(); ++i)
    if (Text* t = discriptions[i].get()) t->object().setActive(i == 1);
}

void HomeMenuManager::ChangeEasy(bool on) {
  // The toggles report being switched off too; ignoring that leaves the choice to the toggle
  // switched on.
  if (on) selectDifficulty(0);
}
void HomeMenuManager::ChangeOrdinary(bool on) {
  if (on) selectDifficulty(1);
}
void HomeMenuManager::ChangeDifficult(bool on) {
  if (on) selectDifficulty(2);
}

void HomeMenuManager::selectDifficulty(int difficulty) {
  World& w = world();
  // A pair without a rule leaves the label, the stored level and GameManager untouched.
  const ModeRule* rule = ModeRules::of(static_cast<int>(modelstate), difficulty);
  if (!rule) return;
  setText(modeldifficult, std::string(rule->difficultyText));
  // With a menu present the level goes through it; without one it is stored directly here.
  if (MainMenuManager* menu = MainMenuManager::menu(w))
    menu->LevelSelected(rule->levelIndex);
  else
    logFailed(w, pref::StartScene.name, pref::write(*platform(w).prefs, pref::StartScene, rule->levelIndex));
  if (GameManager* gm = Valkor::of(w).gameManager.get()) gm->modelstate = rule->state;
}

void HomeMenuManager::ChangeFirNumber(bool on) {
  if (on) selectSize(ModeRules::sizes()[0].bots);
}
void HomeMenuManager::ChangeSecNumber(bool on) {
  if (on) selectSize(ModeRules::sizes()[1].bots);
}
void HomeMenuManager::ChangeTirNumber(bool on) {
  if (on) selectSize(ModeRules::sizes()[2].bots);
}

void HomeMenuManager::selectSize(int bots) {
  World& w = world();
  const MatchSize* size = ModeRules::sizeOfBots(bots);
  if (!size) return;
  // The label shows the number of players, while GameManager and the store take the number of
  // bots.
  setText(modelNumber, std::to_string(size->players));
  if (GameManager* gm = Valkor::of(w).gameManager.get()) {
    gm->BotMax = size->bots;
    gm->BotNumber = size->bots;
  }
  logFailed(w, pref::StartNumber.name, pref::write(*platform(w).prefs, pref::StartNumber, size->bots));
}

void HomeMenuManager::UnlockAlone() {
  World& w = world();
  if (WriteStatus st = pref::write(*platform(w).prefs, pref::unlockalone, pref::kUnlockUnlocked); !st) {
    // Not stored: the offer stays, to be taken again.
    logFailed(w, pref::unlockalone.name, st);
    return;
  }
  show(unlockTip1, false);
  show(pannelModel, true);
  show(alonehide, false);
  modelstate = ModelStateHome::Alone;
  tweens(w).restart("shake");
  show(hideGuide, true);
  UnityCallSDK::U3dCallFireBase("tutorial_alone_complete", "");
}

void HomeMenuManager::SendMoreGame() { UnityCallSDK::U3dCallSDK("902", {}); }

void HomeMenuManager::ShowModelPannel() {
  if (SceneObject* p = pannelModel.get()) show(pannelModel, !p->activeSelf());
}

void HomeMenuManager::showCoins() {
  coinCount = pref::coins(*platform(world()).prefs);
  std::string text = std::to_string(coinCount);
  setText(coinText, text);
  // One entry per character of the balance: 1250 gives four.
  coinValue.assign(text.size(), 0);
}

void HomeMenuManager::UpdateName() { setText(nameText, selectedCharacterName(world())); }

void HomeMenuManager::UpdateCoins() {
  coinCount = pref::coins(*platform(world()).prefs);
  setText(coinText, std::to_string(coinCount));
}

void HomeMenuManager::StopChangeCoin() {
  changeCoin = false;
  coinValue.assign(coinText ? coinText->text().size() : 0, 0);
  UpdateCoins();
}

void HomeMenuManager::onFrame() {
  if (!changeCoin || !coinText) return;
  std::string digits;
  // The roll keeps the width of the text it replaces, so "350" rolls as three digits.
  coinValue.resize(coinText->text().size());
  for (int& v : coinValue) {
    v = world().random().range(0, 10);
    digits.push_back(static_cast<char>('0' + v));
  }
  coinText->setText(digits);
}

// Marks entry `on` of the three toggles starting at `first`: setGroup(3, 1) switches toggle 4 on
// and 3 and 5 off. No change event is raised, so handlers can call it without being called again.
void HomeMenuManager::setGroup(int first, int on) {
  for (int i = 0; i < 3; ++i)
    if (size_t k = static_cast<size_t>(first + i); k < toggles.size() && toggles[k])
      toggles[k]->setIsOnWithoutNotify(i == on);
}

void HomeMenuManager::bindToggles() {
  using Handler = void (HomeMenuManager::*)(bool);
  // The order must match the toggles list, since a toggle's position picks its handler.
  static constexpr Handler kHandlers[kToggles] = {
      &HomeMenuManager::ChangeEasy,      &HomeMenuManager::ChangeOrdinary,  &HomeMenuManager::ChangeDifficult,
      &HomeMenuManager::ChangeFirNumber, &HomeMenuManager::ChangeSecNumber, &HomeMenuManager::ChangeTirNumber};
  for (int i = 0; i < kToggles && i < static_cast<int>(toggles.size()); ++i) {
    Toggle* t = toggles[static_cast<size_t>(i)].get();
    if (!t) continue;
    Ref<HomeMenuManager> self(this);
    Ref<Toggle> me(t);
    t->onValueChanged.add([self, me, i](bool on) {
      HomeMenuManager* home = self.get();
      if (!home || !me) return;
      // Toggle 4 belongs to the group starting at 3, so its neighbours are 3 and 5.
      int first = i < 3 ? 0 : 3;
      if (!on) {
        // The group always has one choice: the one that is on stays on.
        bool other = false;
        for (int k = first; k < first + 3; ++k)
          if (k != i && static_cast<size_t>(k) < home->toggles.size() && home->toggles[static_cast<size_t>(k)] &&
              home->toggles[static_cast<size_t>(k)]->isOn())
            other = true;
        if (!other) me->setIsOnWithoutNotify(true);
        (home->*kHandlers[i])(false);
        return;
      }
      // The other two are switched off before the handler runs: for toggle 4 this is setGroup(3,
      // 1).
      home->setGroup(first, i - first);
      (home->*kHandlers[i])(true);
    });
  }
}

}  // namespace valkor
