/*
 * Runs the supply offer from its first button to the reward. Init shows the first button,
 * HideFlyBtn swaps it for the drifting one and spawns the drop box, and OpenPanel or ShowAward
 * opens the panel under a pause hold. A choice shows a rewarded placement whose callback grants
 * the reward and closes the panel, while HideFight closes it and brings back the button it was
 * opened from. `isOpen` marks the offer as ended and stops HideFlyBtn.
 */
#include "game/hud/fly_btn_manager.h"

#include <fmt/format.h>

#include "engine/physics.h"
#include "game/core/timeline.h"
#include "game/frontend/cions.h"
#include "game/hud/change_package.h"
#include "game/hud/get_ad_weapon.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {
void countEvent(World& w, std::string_view key, std::string_view event) {
  Prefs& prefs = *platform(w).prefs;
  WriteStatus st = pref::countEvent(prefs, pref::IntKey{key, 0}, [&](const std::string& v) {
    UnityCallSDK::U3dCallFireBase(event, v);
  });
  if (!st) w.log().error(std::string(key) + " could not be saved: " + st.reason);
}
}  // namespace

void FlyBtnManager::closeSupplyButton(World& w, bool endOffers, bool offGround) {
  if (FlyBtnManager* m = _Instance(w)) {
    if (endOffers) m->isOpen = true;
    // Hiding the button does not end the offer by itself: while `isOpen` is false, a later
    // HideFlyBtn shows it again.
    setActive(m->flyBtn.get(), false);
  }
  if (ChangePackage* carousel = offGround ? ChangePackage::_Instance(w) : nullptr) carousel->isRechieveGroud = false;
}

SceneObject* FlyBtnManager::panel() const {
  return id >= 0 && static_cast<size_t>(id) < flyPanels.size() ? flyPanels[static_cast<size_t>(id)].get() : nullptr;
}

void FlyBtnManager::Init() {
  isOpen = false;
  for (const Ref<SceneObject>& t : titles) setActive(t.get(), false);
  setActive(flyBtn.get(), false);
  for (const Ref<SceneObject>& b : flyBtns) setActive(b.get(), false);
  // The offer kind is fixed at index 2 for title, button and panel alike; a list with fewer than
  // three entries leaves an empty reference.
  id = 2;
  title = titles.size() > 2 ? titles[2] : Ref<SceneObject>();
  currengFlyBtn = flyBtns.size() > 2 ? flyBtns[2] : Ref<SceneObject>();
  setActive(currengFlyBtn.get(), true);
  countEvent(world(), "ShowFlyBtn", "Stage_ShowaDropBtn_Count");
}

void FlyBtnManager::openOffer() {
  countEvent(world(), "InitiativeShowFlyBtn", "Stage_InitiativeShowaDrop_Count");
  setActive(currengFlyBtn.get(), false);
  setActive(flyBtn.get(), false);
  // This hold has to be released on each way out of the panel; endReward and HideFight both do so.
  pauseHold(world(), "fly");
  setActive(panel(), true);
  timeline(world(), "offer", "fly open");
  CallAdsMgr::Push({"161", 2});
}

void FlyBtnManager::ShowAward() {
  // Remembered so that HideFight can show the same button again; OpenPanel stores the drifting
  // button instead.
  tempBtn = currengFlyBtn;
  openOffer();
}

void FlyBtnManager::OpenPanel() {
  tempBtn = flyBtn;
  openOffer();
}

void FlyBtnManager::HideFlyBtn() {
  if (isOpen) return;
  setActive(currengFlyBtn.get(), false);
  setActive(flyBtn.get(), true);
  // At most one box is tracked at a time, so repeated calls do not spawn a second one while the
  // first exists.
  if (dropBox && !currentDropBox) {
    SceneObject* box = world().instantiate(*dropBox);
    if (box) {
      // Kinematic, so physics forces do not move the box, and scaled to zero, so it starts out
      // invisible.
      if (auto* body = box->getComponent<Rigidbody>()) body->isKinematic = true;
      box->transform.localScale = vec3::zero();
      currentDropBox = box;
    }
  }
  setActive(title.get(), true);
}

void FlyBtnManager::offer(const char* placement, void (FlyBtnManager::*reward)()) {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(placement))) return;
  // The world is captured separately because the manager may be gone when the reward arrives, and
  // the coin payment needs a world but no manager.
  UnityCallSDK::U3dCallSDKAction([self = Ref<FlyBtnManager>(this), reward, w = &world()] {
    if (FlyBtnManager* m = self.get())
      (m->*reward)();
    else if (reward == &FlyBtnManager::rewardCoins)
      creditCoins(*w);  // the screen is gone: the coins are still paid, nothing else is touched
  }, placement);
}

// Set before anything is granted, so a HideFlyBtn call from then on returns early and spawns no
// new box.
void FlyBtnManager::beginReward() { isOpen = true; }

void FlyBtnManager::endReward() {
  pauseRelease(world(), "fly");
  // The active check keeps the timeline to one "fly closed" entry per opened panel.
  if (SceneObject* p = panel(); p && p->activeSelf()) {
    p->setActive(false);
    timeline(world(), "offer", "fly closed");
  }
  if (SceneObject* box = currentDropBox.get()) world().destroy(box);
  currentDropBox = nullptr;
}

// Grants the same item `times` times, then pushes the inventory once for the whole batch. An index
// outside `items` becomes null, which grantToPlayer refuses.
void FlyBtnManager::give(size_t element, int times) {
  ItemData* item = element < items.size() ? items[element].get() : nullptr;
  for (int i = 0; i < times; ++i) grantToPlayer(world(), item);
  pushPlayerInventory(world());
}

void FlyBtnManager::creditCoins(World& w) {
  Prefs& prefs = *platform(w).prefs;
  // Read before the change because the timeline shows both balances, for example "120 -> 170" for
  // the 50 coins.
  int32_t before = pref::read(prefs, pref::coin);
  pref::CoinBalance after = pref::addCoins(prefs, kCoins);
  if (after.status) {
    timeline(w, "coins", fmt::format("{} -> {}", before, after.coins));
    if (Cions* label = Cions::Instance(w)) label->Init();
  } else {
    w.log().error("coin could not be saved: " + after.status.reason);
  }
}

void FlyBtnManager::rewardCoins() {
  beginReward();
  creditCoins(world());
  endReward();
}
void FlyBtnManager::rewardProps() {
  beginReward();
  give(0, 4);
  endReward();
}
void FlyBtnManager::rewardSurvival() {
  beginReward();
  give(1, 1);
  endReward();
}
void FlyBtnManager::rewardTrap() {
  beginReward();
  give(2, 1);
  endReward();
}

void FlyBtnManager::FightClick() { offer("78", &FlyBtnManager::rewardCoins); }
void FlyBtnManager::PropClick() { offer("80", &FlyBtnManager::rewardProps); }
void FlyBtnManager::SurvivalClick() { offer("81", &FlyBtnManager::rewardSurvival); }
void FlyBtnManager::TrapClick() { offer("79", &FlyBtnManager::rewardTrap); }

void FlyBtnManager::HideFight() {
  setActive(tempBtn.get(), true);
  // The title belongs to the drifting button, so it returns only when the remembered button is the
  // object with this name.
  if (tempBtn && tempBtn->name == "FlyParent") setActive(title.get(), true);
  pauseRelease(world(), "fly");
  if (SceneObject* p = panel(); p && p->activeSelf()) {
    p->setActive(false);
    timeline(world(), "offer", "fly closed");
  }
}

void FlyBtnManager::PropClickClosed() {
  // Closing this way gives two props without an advertisement, against four for the rewarded
  // choice, and leaves `isOpen` untouched, so the offer is not ended.
  give(0, 2);
  HideFight();
}

}  // namespace valkor
