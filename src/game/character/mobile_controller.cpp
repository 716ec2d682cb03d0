/*
 * Feeds touch input to the playing character's FPSController each frame and forwards the HUD
 * buttons to it or to the HUD panels. The controls are hidden while there is no playing character.
 * The controller is looked up anew for each use, so a changed character is picked up without any
 * rewiring.
 */
#include "game/character/mobile_controller.h"

#include "engine/input.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/character/held_item.h"
#include "game/character/mouse_lock.h"
#include "game/core/valkor.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

FPSController* MobileController::controller() const {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  return c ? c->getComponent<FPSController>() : nullptr;
}

void MobileController::onStart() {
  // A list filled beforehand is kept; otherwise the direct children become the controls.
  if (!controls.empty()) return;
  for (size_t i = 0; i < transform().childCount(); ++i) controls.push_back(&transform().child(i)->object());
}

void MobileController::SetVisible(bool visible) {
  for (auto& c : controls)
    if (c && c->activeSelf() != visible) c->setActive(visible);
}

void MobileController::onFrame() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  if (!pm || !pm->PlayingCharacter) {
    SetVisible(false);
    return;
  }
  SetVisible(true);
  FPSController* c = controller();
  if (!c) return;
  // Lets FPSController::onFrame run although the pointer is not locked, and makes MouseLock refuse
  // later locks.
  MouseLock::of(world()).IsMobileControl = true;
  Input& in = Input::of(world());
  c->MoveCommand({in.getAxis("Horizontal"), 0, in.getAxis("Vertical")}, in.getButton("Jump"));
  // With the default sensitivity of 0.1 a touch value of 20 becomes 2, which the controller
  // multiplies by its own sensitivity.
  c->Aim({in.getAxis("Touch X") * AimSensitivity, in.getAxis("Touch Y") * AimSensitivity});
  // Runs each frame with the button's state, so the held item gets OnTriggerRelease repeatedly
  // while the button is up.
  c->Trigger1(in.getButton("Touch Fire1"));
  c->Checking();
}

void MobileController::SwithView() {
  if (FPSController* c = controller()) c->SwithView();
}

void MobileController::SwithSideView() {
  if (FPSController* c = controller()) c->SwithSideView();
}

void MobileController::OpenMap() {
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) hud->TogglePanelByName("Map");
}

void MobileController::OpenInventory() {
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) hud->TogglePanelByName("Inventory");
}

void MobileController::Zoom() {
  if (FPSController* c = controller())
    if (HeldItem* h = c->currentItem()) h->Trigger2();
}

void MobileController::Interactive() {
  if (FPSController* c = controller()) {
    // One button serves both: leaving the vehicle or releasing the parachute is requested before
    // the interaction.
    c->OutVehicle();
    c->Interactive();
  }
}

void MobileController::Reload() {
  if (FPSController* c = controller()) c->Reload();
}

}  // namespace valkor
