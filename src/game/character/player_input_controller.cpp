/*
 * Commands reach the controller by two paths: joystick events, subscribed to while the component
 * is enabled, and a per-frame poll of keys, pad and drag, which IsMobile turns off. Both look the
 * controller up anew for each use and drop the input when there is none. The jump button travels
 * only as an argument of the joystick's move commands, so the poll does not send it. Pause and
 * OutPlane also work on the HUD and the stored preferences, and do so even without a controller.
 */
#include "game/character/player_input_controller.h"

#include <fmt/format.h>

#include "engine/input.h"
#include "engine/ui_rect.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/hud/button_pad.h"
#include "game/hud/fly_btn_manager.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/joystick_events.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/services.h"

namespace valkor {

// The reference point moves only half way to the finger each frame, so a drag fades out instead of
// stopping dead. From a start at x 100, a move to 110 gives a delta of 10 and a reference of 105;
// holding still then gives 5, then 2.5.
vec2 TouchScreenVal::OnDragDelta(World& w, float screenHeight) {
  vec2 delta{};
  for (const Touch& t : Input::of(w).touches()) {
    vec2 p = t.position;
    if (p.x < AreaTouch.x || p.x > AreaTouch.x + AreaTouch.width || p.y < AreaTouch.y ||
        p.y > AreaTouch.y + AreaTouch.height)
      continue;
    vec2 flipped{p.x, screenHeight - p.y};
    // A new touch puts both points under the finger, otherwise the distance from the last drag's
    // end would count as a sudden turn.
    if (t.began) {
      controllerPositionTemp = controllerPositionNext = flipped;
      delta = {};
      continue;
    }
    controllerPositionNext = flipped;
    delta = controllerPositionNext - controllerPositionTemp;
    controllerPositionTemp = controllerPositionTemp + (controllerPositionNext - controllerPositionTemp) * 0.5f;
  }
  return delta;
}

FPSController* PlayerInputController::controller() const {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  // Another player's character yields null, so input can't steer it.
  if (!c || !c->IsMine) return nullptr;
  return c->getComponent<FPSController>();
}

void PlayerInputController::onStart() {
  CanvasScreen& s = canvasScreen(world());
  int width = static_cast<int>(s.width);
  // The area starts 100 pixels left of the middle: on a canvas 1280 wide its left edge is at 540.
  touchMove.AreaTouch = {static_cast<float>(width / 2 - 100), 0, s.width, s.height};
}

void PlayerInputController::onEnable() {
  JoystickEvents& ev = JoystickEvents::of(world());
  moveSub_ = ev.move.add([this](vec2 v) { onJoystickMove(v); });
  endSub_ = ev.moveEnd.add([this] { onJoystickMoveEnd(); });
}

void PlayerInputController::onDisable() {
  JoystickEvents& ev = JoystickEvents::of(world());
  ev.move.remove(moveSub_);
  ev.moveEnd.remove(endSub_);
  moveSub_ = endSub_ = 0;
}

bool PlayerInputController::jumpPressed() const {
  ButtonPad* pad = buttonPad.get();
  return pad && pad->pressed(1);
}

void PlayerInputController::onJoystickMove(vec2 v) {
  if (FPSController* c = controller()) c->MoveCommand({v.x, 0, v.y}, jumpPressed());
}

// The zero move stops the walk but still carries the jump button, so a press in that frame is not
// lost.
void PlayerInputController::onJoystickMoveEnd() {
  if (FPSController* c = controller()) c->MoveCommand({0, 0, 0}, jumpPressed());
}

void PlayerInputController::onFrame() {
  Valkor& v = Valkor::of(world());
  if (v.IsMobile) return;
  PlayerHUDCanvas* hud = v.Hud.get();
  if (GameManager* gm = v.gameManager.get(); gm && gm->IsPlaying && hud) {
    Input& in = Input::of(world());
    if (in.getKeyDown(Key::Escape)) hud->TogglePanelByName("InGameMenu");
    if (in.getKeyDown(Key::N)) hud->TogglePanelByName("Scoreboard");
  }
  FPSController* c = controller();
  if (!c) return;
  ButtonPad* pad = buttonPad.get();
  if (pad) {
    c->Trigger1(pad->held(2));
    // Zoom toggles once per press: the pressed flag, not the held one.
    c->Trigger2(pad->pressed(3));
    if (pad->pressed(4)) {
      c->OutVehicle();
      c->Interactive();
    }
    if (pad->pressed(5)) c->SwithView();
    if (pad->pressed(6)) c->Sit();
    if (pad->pressed(7)) c->Reload();
    if (pad->pressed(8) && hud) hud->TogglePanelByName("Inventory");
  }
  vec2 d = touchMove.OnDragDelta(world(), canvasScreen(world()).height);
  // The drag was measured with y flipped, so an upward drag arrives negative; the minus sign makes
  // it positive again for Aim.
  c->Aim({d.x * AimSensitivity, -d.y * AimSensitivity});
  c->Checking();
}

void PlayerInputController::Zoom() {
  if (FPSController* c = controller()) c->Trigger2(true);
}

// With "firstfinish" at 1, every second call asks for "105": the first call leaves count at 1, the
// second reaches 2 and resets it to 0, whether or not the SDK was ready.
void PlayerInputController::Pause() {
  Prefs& prefs = *platform(world()).prefs;
  if (prefs.getInt("firstfinish") == 1) {
    ++count;
    world().log().info(fmt::format("count>>>>>>>>>>>>>>{}", count));
    if (count == 2) {
      if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("105"))) UnityCallSDK::U3dCallSDK("105");
      count = 0;
    }
  }
  PauseHolds& holds = PauseHolds::of(world());
  // The hold is taken before the toggle and given back only if the toggle returns false.
  holds.hold(world(), "menu");
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get())
    if (!hud->TogglePanelByName("InGameMenu")) holds.release(world(), "menu");
}

void PlayerInputController::OutPlane() {
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (FPSController* c = controller()) {
    if (FlyBtnManager* fly = FlyBtnManager::_Instance(world())) fly->Init();
    c->OutVehicle();
  }
  // The HUD is put back to its walking controls even if no controller was found; references that
  // are empty are skipped.
  if (hud) {
    for (auto* o : {&hud->allButtons, &hud->MoveBtn, &hud->fireBtn})
      if (*o) (*o)->setActive(true);
    if (hud->outPlanebtn) hud->outPlanebtn->setActive(false);
  }
  Prefs& prefs = *platform(world()).prefs;
  // The tip and the event belong to the first exit. A failed save is only logged, so while the
  // stored value stays 0 the next exit shows them again.
  if (prefs.getInt("FirstPlane") == 0) {
    if (hud && hud->moveTip) hud->moveTip->setActive(true);
    if (WriteStatus st = prefs.setInt("FirstPlane", 1); !st)
      world().log().error("FirstPlane could not be saved: " + st.reason);
    UnityCallSDK::U3dCallFireBase("tutorial_complete", "");
  }
  if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("122"))) UnityCallSDK::U3dCallSDK("122");
}

}  // namespace valkor
