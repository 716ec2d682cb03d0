/*
 * Runs a button through a hidden wait and then a pulse. Enabling resets it and schedules CanClick,
 * which makes it visible and clickable; onFrame reacts to that by handling the tip once and then
 * moving the scale each frame.
 */
#include "game/effects/change_local_scale.h"

#include "engine/ui_controls.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "game/core/valkor.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

namespace {
void setTip(World& w, bool on) {
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  if (SceneObject* tip = hud ? hud->outPlaneTip.get() : nullptr) tip->setActive(on);
}
}  // namespace

void ChangeLocalScale::onStart() {
  if (auto* g = getComponent<CanvasGroup>()) g->alpha = 0;
}

void ChangeLocalScale::onEnable() {
  if (auto* b = getComponent<Button>()) b->interactable = false;
  if (auto* g = getComponent<CanvasGroup>()) g->alpha = 0;
  transform().localScale = {0.9f, 0.9f, 0};
  callLater(8.0, &ChangeLocalScale::CanClick);
}

void ChangeLocalScale::CanClick() {
  if (auto* b = getComponent<Button>()) b->interactable = true;
  if (auto* g = getComponent<CanvasGroup>()) g->alpha = 1;
  canClick = true;
}

void ChangeLocalScale::onFrame() {
  Button* b = getComponent<Button>();
  // showTip is set whether or not the preference let the tip appear, and enabling does not reset
  // it, so the preference is read once and not every frame.
  if (!showTip && b && b->interactable) {
    if (platform(world()).prefs->getInt(pref::FirstPlane.name, pref::FirstPlane.def) == 0)
      setTip(world(), true);
    showTip = true;
  }
  if (!canClick) return;
  vec3& s = transform().localScale;
  // The direction turns only at the bounds and is kept between them; a sweep of 0.2 at 0.004 a
  // frame takes about 50 frames.
  if (s.x <= 0.9f) isEnable = true;
  if (s.x >= 1.1f) isEnable = false;
  const float step = isEnable ? 0.004f : -0.004f;
  s.x += step;
  s.y += step;
}

void ChangeLocalScale::onDisable() {
  canClick = false;
  setTip(world(), false);
}

}  // namespace valkor
