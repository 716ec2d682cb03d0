#include "game/ui/player_hud_canvas.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/human_character.h"
#include "game/character/mouse_lock.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {
void setActive(const Ref<SceneObject>& o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

void PlayerHUDCanvas::onCreate() {
  Valkor::of(world()).Hud = this;
  if (!Pages.empty()) ClosePanel(Pages.front().get());
  frames = 0;
  lastInterval = world().time().realtimeSinceStartup;
  textSub_ = textChanges(world()).subscribe([this](Text& t, const std::string&) {
    std::string field = fieldOf(t);
    if (!field.empty()) timeline(world(), "hud", field + " " + quote(t.text()));
  });
}

void PlayerHUDCanvas::onDestroy() { textChanges(world()).unsubscribe(textSub_); }

void PlayerHUDCanvas::onEnable() { UnityCallSDK::U3dCallFireBase("主界面", ""); }

std::string PlayerHUDCanvas::fieldOf(const Text& t) const {
  // The frame-rate line and the broadcast line are left out: the first changes with the machine,
  // the second has its own timeline event.
  if (AliveText == &t) return "AliveText";
  if (CountdownText == &t) return "CountdownText";
  if (AmmoText == &t) return "AmmoText";
  if (infoText == &t) return "infoText";
  return {};
}

void PlayerHUDCanvas::ShowInfoText(const std::string& info) {
  if (infoText) infoText->setText(info);
}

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
  showgift = true;
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) hud->OpenPanelByName("InGameMenu");
  setActive(weaponAD, true);
  setActive(gifttip, false);
  setActive(MoveBtn, false);
  if (infoText) infoText->setText("");
  world().time().timeScale = 0;
}

void PlayerHUDCanvas::HideADWeapon() {
  showgift = false;
  world().time().timeScale = 1;
  ClosePanelByName("InGameMenu");
  setActive(weaponAD, false);
  setActive(MoveBtn, true);
}

void PlayerHUDCanvas::Hidegifttip() {
  ClosePanelByName("InGameMenu");
  world().time().timeScale = 1;
  setActive(gifttip, false);
  setActive(MoveBtn, true);
}

void PlayerHUDCanvas::ShowPackage() {
  if (CallAdsMgr* ads = CallAdsMgr::Instance()) ads->AddId({"121", 3});
  setActive(packageBtn, false);
  UnityCallSDK::U3dCallFireBase("Event_Click_FlyBtn", "");
  ShowADWeapon();
  if (infoText)
    infoText->setText(count < 3 ? " 战况激烈！选择你需要的装备吧！" : "情况紧急！特意给你送来补给！");
}

void PlayerHUDCanvas::ClosedBulletPanel() {
  setActive(bulletPanel, false);
  world().time().timeScale = 1;
}

void PlayerHUDCanvas::controlsStep() {
  Valkor& v = Valkor::of(world());
  PlayerManager* pm = v.playerManager.get();
  if (!pm || !Canvas) return;
  live = false;
  CharacterSystem* c = pm->PlayingCharacter.get();
  if (!c || !c->IsAlive) {
    setActive(Canvas, false);
  } else if (c->as<HumanCharacter>()) {
    setActive(Canvas, true);
    live = true;
  }
  controls = live;
  if (controls)
    for (auto& p : Pages)
      if (p && !p->LockMouse && p->object().activeSelf()) {
        controls = false;
        break;
      }
  if (MobileController && v.IsMobile) setActive(MobileController, controls);
  if (MiniMap) setActive(MiniMap, controls);
  MouseLock::of(world()).setLocked(controls);
}

void PlayerHUDCanvas::onFrame() {
  ++frames;
  double now = world().time().realtimeSinceStartup;
  if (now > lastInterval + updateInterval) {
    fps = static_cast<float>(frames / (now - lastInterval));
    frames = 0;
    lastInterval = now;
  }
  if (textFPS) textFPS->setText(fmt::format("{:.2f}", fps));
  controlsStep();
  if (BroadcastText) {
    bool showing = world().time().time < broadcastingTime + broadcastDuration;
    BroadcastText->setText(showing ? broadcastText : std::string());
  }
}

}  // namespace valkor
