/*
 * Drives a match's heads-up display and the offers that pause play. Each frame updates the frame
 * rate, then works out from the playing character and the open panels whether the HUD is live and
 * the controls are on, and last refreshes the broadcast line. An offer takes a pause hold under
 * its own key, and the call that closes it or pays its reward has to release that same key. Reward
 * callbacks check whether the HUD still exists and work on the world alone when it does not.
 */
#include "game/ui/player_hud_canvas.h"

#include <cstdint>

#include <fmt/format.h>

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/human_character.h"
#include "game/character/mouse_lock.h"
#include "game/frontend/cions.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/hud/minimap.h"
#include "game/items/character_inventory.h"
#include "game/weapons/fps_item_equipment.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/dialog_m.h"
#include "game/ui/pause_holds.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {
void showTip(World& w) {
  if (SceneObject* tip = Valkor::of(w).tip.get()) tip->setActive(true);
}

// The coin reward: credited whether or not the HUD that asked still exists.
void creditCoins(World& w) {
  pref::CoinBalance b = pref::addCoins(*platform(w).prefs, 100);
  // A failed save is only logged; the label refresh and the timeline line still follow.
  if (!b.status) w.log().error("coin could not be saved: " + b.status.reason);
  if (Cions* label = Cions::Instance(w)) label->Init();
  timeline(w, "coin", fmt::format("+100 = {}", b.coins));
}

// The health reward, on whatever of the player's character and the HUD still exists.
void restoreHealth(World& w, PlayerHUDCanvas* hud) {
  // The character is looked up when the reward arrives, not when it was asked for, since it may
  // have changed or gone meanwhile.
  if (PlayerManager* pm = Valkor::of(w).playerManager.get())
    if (CharacterSystem* c = pm->PlayingCharacter.get()) c->HP = c->HPmax;
  if (DialogM* dialog = DialogM::_Instance(w)) dialog->show("I have a full blood flow");
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  if (sdk && sdk->isvivo) {
    // The game stays paused, now under the menu it opens: closing that menu resumes it.
    if (hud) hud->OpenPanelByName("InGameMenu");
    // Held only after the menu is open: opening closes every page first, and closing an already
    // showing InGameMenu would release this very key. It also comes before the "health" release,
    // so the pause has no gap between the two.
    pauseHold(w, "menu");
  }
  pauseRelease(w, "health");
}
}  // namespace

void PlayerHUDCanvas::onCreate() {
  Valkor::of(world()).Hud = this;
  if (!Pages.empty()) ClosePanel(Pages.front().get());
  frames = 0;
  lastInterval = world().time().realtimeSinceStartup;
  // Fires for text changes in the whole world; fieldOf returns an empty name for texts that are
  // not to be logged.
  textSub_ = textChanges(world()).subscribe([this](Text& t, const std::string&) {
    std::string field = fieldOf(t);
    if (!field.empty()) timeline(world(), "hud", field + " " + quote(t.text()));
  });
}

// The subscribed lambda captures this, so it must not outlive the HUD.
void PlayerHUDCanvas::onDestroy() { textChanges(world()).unsubscribe(textSub_); }

void PlayerHUDCanvas::onEnable() { UnityCallSDK::U3dCallFireBase("主界面", ""); }

// Compares addresses, not contents, so another text with the same words gives an empty name.
std::string PlayerHUDCanvas::fieldOf(const Text& t) const {
  // The frame-rate line, the broadcast line and the ammunition line are left out: the first
  // changes with the machine, the second has its own timeline event, the third changes with every
  // shot, which the shot lines already tell.
  if (AliveText == &t) return "AliveText";
  if (CountdownText == &t) return "CountdownText";
  if (infoText == &t) return "infoText";
  return {};
}

// ---- texts and offers ----

void PlayerHUDCanvas::ShowInfoText(const std::string& info) {
  if (infoText) infoText->setText(info);
}

// Repeating the same text and time while it still shows adds no timeline line but restarts the
// countdown: 3 s sent at 10 s and again at 12 s stays up until 15 s.
void PlayerHUDCanvas::BroadcastingText(const std::string& text, float time) {
  float now = static_cast<float>(world().time().time);
  bool showing = now < broadcastingTime + broadcastDuration;
  if (!(showing && text == broadcastText && time == broadcastDuration))
    timeline(world(), "broadcast", fmt::format("{} {:g}s", quote(text), time));
  broadcastDuration = time;
  broadcastText = text;
  broadcastingTime = now;
}

void PlayerHUDCanvas::ShowADWeapon() {
  // Logged only when the flag changes, so repeated calls give one line.
  if (!showgift) timeline(world(), "offer", "supply open");
  showgift = true;
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) hud->OpenPanelByName("InGameMenu");
  setActive(weaponAD, true);
  setActive(gifttip, false);
  setActive(MoveBtn, false);
  if (infoText) infoText->setText("");
  pauseHold(world(), "supply");
}

// Closing InGameMenu also releases "menu" if that panel was showing, so the game runs again unless
// another key, such as "bullet", is still held.
void PlayerHUDCanvas::HideADWeapon() {
  if (showgift) timeline(world(), "offer", "supply closed");
  showgift = false;
  pauseRelease(world(), "supply");
  ClosePanelByName("InGameMenu");
  setActive(weaponAD, false);
  setActive(MoveBtn, true);
}

// Unlike HideADWeapon, this leaves showgift and weaponAD as they are and logs nothing.
void PlayerHUDCanvas::Hidegifttip() {
  ClosePanelByName("InGameMenu");
  pauseRelease(world(), "supply");
  setActive(gifttip, false);
  setActive(MoveBtn, true);
}

void PlayerHUDCanvas::ShowPackage() {
  if (CallAdsMgr* ads = CallAdsMgr::Instance()) ads->AddId({"121", 3});
  setActive(packageBtn, false);
  UnityCallSDK::U3dCallFireBase("Event_Click_FlyBtn", "");
  ShowADWeapon();
  // Must follow ShowADWeapon, which clears infoText. A count of 2 picks the first message, 3 the
  // second.
  if (infoText)
    infoText->setText(count < 3 ? " 战况激烈！选择你需要的装备吧！" : "情况紧急！特意给你送来补给！");
}

void PlayerHUDCanvas::ClosedBulletPanel() {
  if (bulletPanel && bulletPanel->activeSelf()) timeline(world(), "offer", "bullet closed");
  setActive(bulletPanel, false);
  // Released even if the panel was already off; a key that is not held changes nothing.
  pauseRelease(world(), "bullet");
}

// Has three outcomes. With no character or a dead one, the canvas and crosshairs go off. A living
// HumanCharacterBase gets the full update. A living character of another type leaves the canvas as
// it was, but live and the controls are off.
void PlayerHUDCanvas::controlsStep() {
  Valkor& v = Valkor::of(world());
  PlayerManager* pm = v.playerManager.get();
  if (!pm || !Canvas) return;
  live = false;
  CharacterSystem* c = pm->PlayingCharacter.get();
  if (!c || !c->IsAlive) {
    setActive(Canvas, false);
    for (const Ref<Image>& i : {Crosshair, CrosshairHit, CrosshairScope})
      if (i) setActive(Ref<SceneObject>(&i->object()), false);
  } else if (c->as<HumanCharacterBase>()) {
    liveStep(*c);
    live = true;
  }
  controls = live;
  if (controls)
    for (auto& p : Pages)
      if (p && !p->LockMouse && p->object().activeSelf()) {
        // One such panel is enough; live stays true, so the bars and texts keep updating under it.
        controls = false;
        break;
      }
  if (MobileController && v.IsMobile) setActive(MobileController, controls);
  if (MiniMap) setActive(MiniMap, controls);
  MouseLock::of(world()).setLocked(controls);
}

void PlayerHUDCanvas::liveStep(CharacterSystem& c) {
  if (GUIItemEquippedLoader* e = Equipped.get()) e->UpdateEquippedShortcut(c);
  setActive(Canvas, true);
  if (Minimap* map = Map.get()) {
    // Set every frame, so the map follows a change of playing character.
    map->Player = &c.object();
    // The map view never stays up while the player aims through the scope.
    if (map->object().activeSelf() && (!CrosshairScope || CrosshairScope->object().activeSelf()))
      map->object().setActive(false);
  }
  // Bytes shown as numbers. The reserve is the human character's; every character has health.
  if (ValueBar* hp = HPbar.get()) {
    hp->Value = c.HP.get();
    hp->ValueMax = c.HPmax;
  }
  if (ValueBar* water = WaterBar.get())
    if (auto* human = c.as<HumanCharacterBase>()) {
      water->Value = human->Pill.get();
      water->ValueMax = human->PillMax;
    }
  // Written only when it differs from the held item's Info; with nothing held, the last text
  // stays.
  if (Text* ammo = AmmoText.get())
    if (auto* inv = c.getComponent<CharacterInventory>())
      if (FPSItemEquipment* held = inv->FPSEquipment.get(); held && ammo->text() != held->Info) ammo->setText(held->Info);
}

void PlayerHUDCanvas::ADCoin() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("58", {}))) {
    showTip(world());
    return;
  }
  // The callback keeps a plain pointer to the world, which must therefore outlive it; only the HUD
  // is checked through a Ref.
  World* w = &world();
  UnityCallSDK::U3dCallSDKAction([w, self = Ref<PlayerHUDCanvas>(this)] {
    if (PlayerHUDCanvas* hud = self.get())
      hud->GetCoin();
    else
      creditCoins(*w);
  }, "58");
}

void PlayerHUDCanvas::GetCoin() { creditCoins(world()); }

void PlayerHUDCanvas::GetADHealth() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("67", {}))) {
    showTip(world());
    return;
  }
  World& w = world();
  // Held before the show call, because the reward releases this key: a hold taken after a reward
  // that had already run would stay for good.
  pauseHold(w, "health", PauseHolds::Kind::Advertisement);
  UnityCallSDK::U3dCallFireBase("health_bag", "");
  bool shown = UnityCallSDK::U3dCallSDKAction([w = &w, self = Ref<PlayerHUDCanvas>(this)] {
    if (PlayerHUDCanvas* hud = self.get())
      hud->ADHealth();
    else
      restoreHealth(*w, nullptr);
  }, "67");
  // No reward will ever come: the pause of the show ends (the bridge gave the sound back).
  if (!shown) pauseRelease(w, "health");
}

void PlayerHUDCanvas::ADHealth() { restoreHealth(world(), this); }

// Works as a toggle: while the panel is open, a call closes it and ignores the inventory passed,
// even a different one.
void PlayerHUDCanvas::OpenSecondInventory(CharacterInventory& inventory, const std::string& type) {
  if (IsPanelOpened("InventoryTrade")) {
    ClosePanelByName("InventoryTrade");
    return;
  }
  if (SecondItemLoader) SecondItemLoader(inventory, type);
  OpenPanelByName("InventoryTrade");
}

void PlayerHUDCanvas::CloseSecondInventory() { ClosePanelByName("InventoryTrade"); }

// Closing the pages releases "menu" if InGameMenu was showing; holds under other keys, such as
// "supply", stay.
void PlayerHUDCanvas::ResetAllHud() {
  if (GUIItemEquippedLoader* e = Equipped.get()) e->RestEquipShortcut();
  CloseAllPanels();
}

void PlayerHUDCanvas::PlayAudio() {
  if (AudioSource* s = source.get(); s && !audioClip.empty()) s->playOneShot(audioClip);
}

void PlayerHUDCanvas::ShowInfo(const std::string&, vec3) {}

// The same test as in controlsStep, but made at the time of the call, so it also sees a panel
// opened since the last frame.
bool PlayerHUDCanvas::interruptingPanelOpen() const {
  for (const Ref<PanelInstance>& p : Pages)
    if (p && !p->LockMouse && p->object().activeSelf()) return true;
  return false;
}

// ---- the frame ----

void PlayerHUDCanvas::onFrame() {
  // Runs before the guard, so the frame rate is shown even without a player manager or canvas.
  frameRateStep();
  if (!Valkor::of(world()).playerManager || !Canvas) return;
  controlsStep();
  broadcastStep();
}

void PlayerHUDCanvas::frameRateStep() {
  ++frames;
  double now = world().time().realtimeSinceStartup;
  if (now > lastInterval + updateInterval) {
    // Averages over the real time passed, not over updateInterval: 31 frames in 0.52 s show as
    // 59.62.
    fps = static_cast<float>(frames / (now - lastInterval));
    frames = 0;
    lastInterval = now;
  }
  if (textFPS) textFPS->setText(fmt::format("{:.2f}", fps));
}

void PlayerHUDCanvas::broadcastStep() {
  if (!BroadcastText) return;
  // Measured in game time, so a message stays up while the game is paused.
  bool showing = world().time().time < broadcastingTime + broadcastDuration;
  BroadcastText->setText(showing ? broadcastText : std::string());
}

}  // namespace valkor
