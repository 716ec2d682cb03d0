/*
 * Runs the lucky wheel from press to prize on top of WhellMgr. MyStartFunc draws the prize as the
 * spin begins, and onFrame later picks a stop angle inside that prize's sector, so the wheel shows
 * a result that is already decided. Once it has settled, FinishMoveCallBack stores the prize and
 * SureClick chooses the panel that follows. countCreateData carries the drawn prize through these
 * steps, and the stored luckdraw counter tells when the fifth spin's extra is due.
 */
#include "game/frontend/whell_my_test.h"

#include <algorithm>
#include <limits>

#include "platform/pref_keys.h"
#include "platform/services.h"
#include "game/core/valkor.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"

namespace valkor {

namespace {

constexpr int kSpinsForExtra = 5;

// A counter as stored, a negative (corrupt) value read as 0.
int32_t counter(Prefs& p, pref::IntKey k) { return std::max<int32_t>(0, pref::read(p, k)); }

// Adds 1 to a counter; the new value, or the old one when it could not be stored.
int32_t increment(World& w, pref::IntKey k) {
  Prefs& p = *platform(w).prefs;
  int32_t v = counter(p, k);
  // Adding 1 here would overflow, so a full counter stays as it is.
  if (v == std::numeric_limits<int32_t>::max()) return v;
  if (auto s = pref::write(p, k, v + 1); !s) {
    w.log().error(std::string(k.name) + " not stored: " + s.reason);
    return v;
  }
  return v + 1;
}

}  // namespace

// Draw thresholds are not computed here; InitMyWhell does that at the start of each spin, before
// the draw.
void MyTestWhell::apply(const WhellSettings& s) {
  allDatas = s.allDatas;
  velocity = s.velocity;
  deltaStopValue = s.deltaStopValue;
  AcceleateTime = s.AcceleateTime;
  _minTime = s._minTime;
  _autoStopTime = s._autoStopTime;
}

void MyTestWhell::onCreate() { InitMyWhell(); }

bool MyTestWhell::InitMyWhell() {
  if (allDatas.empty()) {
    world().log().error("没有配置奖品");
    return false;
  }
  int sum = 0;
  // Chances of 10, 20 and 70 give thresholds of 90 and 70; the last entry keeps its own, 0 unless
  // set.
  for (size_t i = 0; i + 1 < allDatas.size(); ++i) {
    allDatas[i].factor = 100 - sum - allDatas[i].产生概率;
    sum += allDatas[i].产生概率;
  }
  // Set again for each spin, because FinishClick clears the callback before calling it.
  SetOnFinishCallback([this] { FinishMoveCallBack(); });
  return true;
}

const WhellItemData* MyTestWhell::Draw(int r) const {
  if (allDatas.empty()) return nullptr;
  // The first match wins, so the falling thresholds cut out the ranges: with 90, 70 and 0, a draw
  // of 95 takes the first entry, 75 the second and 40 the last.
  for (const WhellItemData& d : allDatas)
    if (r >= d.factor) return &d;
  return &allDatas.back();
}

bool MyTestWhell::MyStartFunc() {
  if (!InitMyWhell()) return false;
  if (AudioSource* a = spinSound.get()) a->play();
  OnStartClick();
  // Draw cannot return null here, since InitMyWhell has already refused an empty list. The entry
  // is copied, so later changes to the list do not touch this spin.
  countCreateData = *Draw(world().random().range(0, 100));
  countTime = 0;
  int32_t spins = increment(world(), pref::luckdraw);
  // Three spins fill the slider to 3 / 5 = 0.6.
  if (Image* s = slider.get()) s->setFillAmount(static_cast<float>(spins) / kSpinsForExtra);
  for (size_t i = 0; i < nums.size(); ++i)
    if (Graphic* g = nums[i].get()) g->color = static_cast<int32_t>(i) <= spins ? color : Color{1, 1, 1, 1};
  return true;
}

void MyTestWhell::onFrame() {
  if (_state == State::Start && _autoStop && countCreateData && !allDatas.empty()) {
    countTime += static_cast<float>(world().time().unscaledDeltaTime);
    if (countTime > _autoStopTime) {
      int a = 360 / static_cast<int>(allDatas.size());
      int id = countCreateData->奖品ID;
      // With eight entries a sector is 45 degrees, so id 2 stops between 95 and 130; the 5 degrees
      // at either end keep the wheel off the sector borders. The call also leaves the Start state,
      // so the angle is chosen once per spin.
      OnStopValue(world().random().range(static_cast<float>(a * id + 5), static_cast<float>(a * (id + 1) - 5)));
      countTime = 0;
    }
  }
  // Runs after the choice above, so a new stop angle already counts in this frame.
  WhellMgr::onFrame();

  // Real time since the panel was enabled, so a paused game does not delay the close button.
  double open = world().time().realtimeSinceStartup - waiteTime;
  if (!closedShown_ && open >= 1) {
    closedShown_ = true;
    if (Button* b = closedBtn.get()) b->object().setActive(true);
  }
  if (!offerSent_ && open >= 2) {
    offerSent_ = true;
    if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("125"))) UnityCallSDK::U3dCallSDK("125", {});
  }
}

void MyTestWhell::onEnable() {
  waiteTime = world().time().realtimeSinceStartup;
  // Cleared on each showing, so the close button and the offer take their turns again.
  closedShown_ = offerSent_ = false;
  if (Button* b = closedBtn.get()) b->object().setActive(false);
  RefreshButtons();
}

// Pays a coin prize together with the characters this spin grants; false when nothing could be
// stored.
bool MyTestWhell::payCoins(int amount, std::span<const PrefChange> along) {
  auto b = pref::addCoins(*platform(world()).prefs, amount, along);
  if (!b.status) {
    world().log().error("wheel prize not stored: " + b.status.reason);
    return false;
  }
  // Reached only after the coins were stored, so the panel never shows an unpaid amount.
  setActive(panel_coin, true);
  // SureClick switched the button off at the last confirmation.
  if (Button* ok = okBnt.get()) ok->interactable = true;
  if (Text* t = text_coin.get()) t->setText(std::to_string(amount));
  return true;
}

void MyTestWhell::FinishMoveCallBack() {
  // Comes first, so every early return below still gives the buttons back.
  setButtonsInteractable(true);
  if (!countCreateData) return;
  Prefs& p = *platform(world()).prefs;
  // Everything this spin grants is one write. The fifth spin's character is granted here, so
  // closing the panel without confirming keeps it.
  std::vector<PrefChange> along;
  // Tests for exactly 5: a counter that has gone on to 6 adds no further character.
  if (pref::read(p, pref::luckdraw) == kSpinsForExtra) along.push_back(pref::change(pref::GetCharacterN, 17, 1));
  int id = countCreateData->奖品ID;
  if (id >= 0 && id <= 5) {
    payCoins(kCoinPrizes[id], along);
  } else if (id == 6 || id == 7) {
    int character = id == 6 ? 12 : 14;
    if (pref::read(p, pref::GetCharacterN, character) == 1) {
      // Tells SureClick that the prize was paid in coins and there is no new character to offer.
      hadcharacter = true;
      payCoins(kDuplicateCoins, along);
    } else {
      along.push_back(pref::change(pref::GetCharacterN, character, 1));
      if (WriteStatus s = p.setMany(along); !s) {
        world().log().error("wheel prize not stored: " + s.reason);
        return;
      }
      setActive(panel_character, true);
      if (Text* t = text_character.get()) t->setText(id == 6 ? "Offender" : "Doctor");
      size_t picture = id == 6 ? 0 : 1;
      if (Image* i = image_character.get(); i && picture < sprites_character.size())
        i->sprite = sprites_character[picture];
    }
  } else if (!along.empty()) {
    // A prize id outside 0 to 7 pays nothing itself, but the fifth spin's character is still
    // stored.
    if (WriteStatus s = p.setMany(along); !s) world().log().error("wheel prize not stored: " + s.reason);
  }
}

void MyTestWhell::SureClick() {
  // Off until the next coin prize, so one prize cannot be confirmed twice.
  if (Button* ok = okBnt.get()) ok->interactable = false;
  if (pref::read(*platform(world()).prefs, pref::luckdraw) == kSpinsForExtra) {
    setActive(panel_extra, true);
    if (countCreateData) countCreateData->奖品ID = 0;  // this spin's copy only
  } else if (countCreateData && countCreateData->奖品ID >= 6) {
    if (!hadcharacter)
      setActive(panel_changecharacter, true);
    else
      hadcharacter = false;
  }
}

void MyTestWhell::setButtonsInteractable(bool on) {
  for (Button* b : {lettoryBtn.get(), lettoryBtnAds.get(), closedBtn.get()})
    if (b) b->interactable = on;
}

void MyTestWhell::RefreshButtons() {
  int32_t n = counter(*platform(world()).prefs, pref::LettoryCount);
  // For whole numbers the two tests are opposites, so exactly one of the two buttons is shown.
  if (Button* b = lettoryBtn.get()) b->object().setActive(n < kFreeSpins);
  if (Button* b = lettoryBtnAds.get()) b->object().setActive(n > kFreeSpins - 1);
}

// The game runs at full speed for the spin unless another panel holds a pause.
void MyTestWhell::resumeTime() {
  if (!PauseHolds::of(world()).paused()) world().time().timeScale = 1;
}

void MyTestWhell::countPress() {
  int32_t n = increment(world(), pref::luckdrawAD);
  UnityCallSDK::U3dCallFireBase("luckdraw", std::to_string(n));
  if (n == kSpinsForExtra) UnityCallSDK::U3dCallFireBase("luckdraw_fifth", "");
}

void MyTestWhell::StartClick() {
  resumeTime();
  if (allDatas.empty()) {
    world().log().error("没有配置奖品");
    return;
  }
  // Comes after the check for prizes, so a press that cannot spin is not counted.
  countPress();
  if (!MyStartFunc()) return;
  increment(world(), pref::LettoryCount);
  RefreshButtons();
  // FinishMoveCallBack switches them back on; until then no second spin can be started from them.
  setButtonsInteractable(false);
}

void MyTestWhell::StartClickAds() {
  resumeTime();
  // Tested before anything is counted; without an advertisement the press only shows the tip.
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("66"))) {
    if (SceneObject* tip = Valkor::of(world()).tip.get()) tip->setActive(true);
    return;
  }
  if (allDatas.empty()) {
    world().log().error("没有配置奖品");
    return;
  }
  countPress();
  UnityCallSDK::U3dCallSDKAction([this, ref = Ref<MyTestWhell>(this)] {
    // The component may be destroyed before the callback runs, so ref is tested before MyStartFunc
    // uses it.
    if (!ref) return;
    if (MyStartFunc()) setButtonsInteractable(false);
  }, "66");
  increment(world(), pref::LettoryCount);
  RefreshButtons();
}

}  // namespace valkor
