/*
 * Sets the HUD's three crosshair images on each interface pass from this component's sprites, zoom
 * flag and last hit time.
 */
#include "game/hud/crosshair.h"

#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

namespace {
// An empty sprite name leaves the image's present sprite in place.
void show(const Ref<Image>& image, bool on, const std::string& sprite = {}) {
  Image* i = image.get();
  if (!i) return;
  if (on && !sprite.empty()) i->sprite = sprite;
  i->object().setActive(on);
}
}  // namespace

void Crosshair::onCreate() {
  if (fpsController) return;
  SceneObject* root = &object();
  while (root->parent()) root = root->parent();
  fpsController = root->getComponent<CharacterSystem>();
}

void Crosshair::Hit() {
  timeTemp = static_cast<float>(world().time().time);
  hit_ = true;
}

void Crosshair::onInterface() {
  CharacterSystem* c = fpsController.get();
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (!c || !c->IsMine || !hud) return;
  bool hasImg = !CrosshairImg.empty();
  show(hud->Crosshair, hasImg, CrosshairImg);
  if (!CrosshairZoomImg.empty()) {
    show(hud->CrosshairScope, zooming, CrosshairZoomImg);
    // Overrides the call above when there is a scope image, so crosshair and scope are not shown
    // together.
    if (hasImg) show(hud->Crosshair, !zooming, CrosshairImg);
  } else {
    show(hud->CrosshairScope, false);
  }
  // A hit at 12.0 s shows until 12.2 s with the default duration; a further hit restarts the time.
  bool marked = hit_ && world().time().time < timeTemp + HitDuration;
  show(hud->CrosshairHit, marked, CrosshairHit);
}

}  // namespace valkor
