/*
 * Opens the crate offer and ends it in one of two ways. Show stores both actions and pauses the
 * game; then either reward, reached through the advertisement's callback, or Hide empties both
 * actions and releases the hold.
 */
#include "game/hud/air_package_panel.h"

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {


void AirPackagePanel::Show(std::function<void()> get, std::function<void()> hide) {
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) setActive(hud->packageBtn, false);
  GetAction = std::move(get);
  HideAction = std::move(hide);
  setActive(airPackage, true);
  timeline(world(), "offer", "airpackage open");
  pauseHold(world(), "airpackage");
}

void AirPackagePanel::Get() {
  if (!UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString("76"))) {
    if (SceneObject* tip = Valkor::of(world()).tip.get()) tip->setActive(true);
    return;
  }
  // The callback keeps a Ref and tests it, as the panel may be gone when the advertisement ends.
  UnityCallSDK::U3dCallSDKAction([self = Ref<AirPackagePanel>(this)] {
    if (AirPackagePanel* p = self.get()) p->reward();
  }, "76");
}

void AirPackagePanel::reward() {
  if (!GetAction) return;
  // Moved out and cleared before the call, so a second reward finds nothing to run and an action
  // that calls Show again keeps its new actions.
  std::function<void()> get = std::move(GetAction);
  GetAction = nullptr;
  HideAction = nullptr;
  pauseRelease(world(), "airpackage");
  setActive(airPackage, false);
  timeline(world(), "offer", "airpackage closed");
  get();
}

void AirPackagePanel::Hide() {
  std::function<void()> hide = std::move(HideAction);
  GetAction = nullptr;
  HideAction = nullptr;
  pauseRelease(world(), "airpackage");
  if (airPackage && airPackage->activeSelf()) timeline(world(), "offer", "airpackage closed");
  setActive(airPackage, false);
  if (hide) hide();
}

}  // namespace valkor
