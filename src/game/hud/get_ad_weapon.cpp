/*
 * Hands out weapon bags, paid with coins or by a rewarded advertisement. An entry's Select settles
 * the payment and leads to GetBag, which looks up the bag's row, grants its items, updates the
 * carousel, runs the entry's afterGrants and finally pushes the inventory. The grant helpers work
 * on the playing character and do nothing when there is none or it is dead.
 */
#include "game/hud/get_ad_weapon.h"

#include <fmt/format.h>

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/frontend/cions.h"
#include "game/hud/change_package.h"
#include "game/items/character_inventory.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/dialog_m.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {
void showTip(World& w) {
  if (SceneObject* tip = Valkor::of(w).tip.get()) tip->setActive(true);
}

CharacterInventory* playerInventory(World& w) {
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  if (!c || !c->IsAlive) return nullptr;
  return c->getComponent<CharacterInventory>();
}

// Shows a rewarded placement whose reward runs `grant` on this entry while it lives. A placement
// not ready switches the tip on.
template <class Entry>
void showRewarded(Entry& self, const std::string& placement) {
  // Readiness is asked first so that the player gets the tip instead of a tap without an answer.
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(placement))) {
    showTip(self.world());
    return;
  }
  UnityCallSDK::U3dCallSDKAction([entry = Ref<Entry>(&self)] {
    if (Entry* e = entry.get()) e->GetBag();
  }, placement);
}
}  // namespace

bool grantToPlayer(World& w, ItemData* item) {
  CharacterInventory* inv = playerInventory(w);
  if (!inv || !item) return false;
  timeline(w, "grant", fmt::format("{} x{}", item->timelineKey(), item->Quantity.get()));
  inv->PickupItemCallback(Ref<ItemData>(item));
  return true;
}

void pushPlayerInventory(World& w) {
  if (CharacterInventory* inv = playerInventory(w)) inv->UpdateInventoryToAll();
}

// A row holds the indices into `items`, the carousel flag to set (0 for none) and whether the
// carousel's GetWeapon is called. Bag 2, for example, grants items 0, 1, 3 and 5, sets flag 2 and
// calls GetWeapon(2). A repeated index grants the item again, so bag 5 gives item 9 three times.
// An unknown id yields an empty row.
BagRow bagRow(int id) {
  switch (id) {
    case 0: return {{0, 1}, 0, false};
    case 1: return {{0, 1, 2, 5}, 1, true};
    case 2: return {{0, 1, 3, 5}, 2, true};
    case 3: return {{0, 1, 4, 5}, 3, true};
    case 4: return {{0, 1, 6, 7}, 4, false};
    case 5: return {{8, 9, 9, 9, 10, 10, 10}, 0, false};
    default: return {};
  }
}

// A price of 0 means the bag is not sold for coins, and Select then takes the advertisement path.
int bagPrice(int id) { return id == 0 ? 500 : id == 5 ? 1000 : 0; }

void GetADWeaponBase::GetBag() {
  World& w = world();
  BagRow row = bagRow(id);
  for (int n : row.elements)
    if (n >= 0 && n < static_cast<int>(items.size())) grantToPlayer(w, items[static_cast<size_t>(n)].get());
  ChangePackage* carousel = ChangePackage::_Instance(w);
  // Has to come before afterGrants: GetADWeapon reads this flag there to show the bag as taken.
  if (carousel && row.flag) carousel->setFlag(row.flag, true);
  if (carousel && row.carousel) carousel->GetWeapon(id);
  afterGrants();
  if (DialogM* dialog = DialogM::_Instance(w)) dialog->show("Weapons have been collected successfully");
  // Pushed once after all grants rather than once per item.
  pushPlayerInventory(w);
}

void GetADWeaponRelive::Select() {
  timeline(world(), "relive", fmt::format("bag {}", id));
  GetBag();
}

// ---- GetADWeapon ----

void GetADWeapon::Init() {
  if (!select) return;
  // Only bags 1 to 4 have a carousel flag, so entries with other ids keep their look and can be
  // taken again.
  if (id < 1 || id > 4) return;
  ChangePackage* carousel = ChangePackage::_Instance(world());
  bool taken = carousel && carousel->flag(id);
  setActive(select, taken);
  setActive(btnSelect, !taken);
  // Active state and `taken` should be opposites, so equal values mean a switch is due; otherwise
  // setActive is not called needlessly.
  if (object().activeSelf() == taken) object().setActive(!taken);
  if (SupplyPanelWidth* panel = SupplyPanelWidth::_Instance(world())) panel->Changed();
}

void GetADWeapon::Select() {
  World& w = world();
  if (int cost = bagPrice(id); cost > 0) {
    Prefs& prefs = *platform(w).prefs;
    int32_t before = pref::read(prefs, pref::coin);
    // Checked before paying, so the balance cannot go below zero: with 700 coins bag 0 leaves 200,
    // with 499 it is refused.
    if (before < cost) {
      if (DialogM* dialog = DialogM::_Instance(w)) dialog->show("No enough coins");
      return;
    }
    pref::CoinBalance after = pref::addCoins(prefs, -cost);
    if (!after.status) {
      // Not stored: nothing was paid, so nothing is given.
      w.log().error("coin could not be saved: " + after.status.reason);
      return;
    }
    timeline(w, "coins", fmt::format("{} -> {}", before, after.coins));
    if (Cions* label = Cions::Instance(w)) label->Init();
    // Reached only after the reduced balance was stored, so a failed save costs nothing and gives
    // nothing.
    GetBag();
    return;
  }
  // Placements follow from the id by adding 60, so bag 3 asks for "63".
  std::string placement = std::to_string(static_cast<int64_t>(id) + 60);  // any id from the data, no overflow
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(placement))) {
    showTip(w);
    return;
  }
  UnityCallSDK::U3dCallFireBase("weapon_bag", std::to_string(id));
  UnityCallSDK::U3dCallSDKAction([entry = Ref<GetADWeapon>(this)] {
    if (GetADWeapon* e = entry.get()) e->GetBag();
  }, placement);
}

void GetADWeapon::afterGrants() {
  // Runs Init again so the entry hides itself now that its flag is set.
  if (id >= 1 && id <= 4) Init();
}

// ---- GetADWeaponBullet ----

void GetADWeaponBullet::Select() { showRewarded(*this, "77"); }

void GetADWeaponBullet::afterGrants() {
  // The hold is released whether or not the panel is still open, so the game does not stay paused
  // under "bullet" after the reward.
  pauseRelease(world(), "bullet");
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) {
    if (hud->bulletPanel && hud->bulletPanel->activeSelf()) {
      timeline(world(), "offer", "bullet closed");
      hud->bulletPanel->setActive(false);
    }
  }
}

}  // namespace valkor
