/*
 * View is the single state here: the switch methods only change it, and viewUpdate turns it into
 * active objects and rig settings, once on authorisation and then in each late frame. The match's
 * view type is enforced in that same pass, so a forbidden choice is put back there and not in the
 * switch methods.
 */
#include "game/character/player_view.h"

#include "game/character/character_system.h"
#include "game/character/orbit_camera.h"
#include "game/core/game_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"

namespace valkor {

const char* toString(PlayerViewType v) {
  switch (v) {
    case PlayerViewType::FirstVeiw: return "FirstVeiw";
    case PlayerViewType::ThirdView: return "ThirdView";
    case PlayerViewType::FreeView: return "FreeView";
    case PlayerViewType::None: return "None";
  }
  return "None";
}

void PlayerView::describe(Ops<PlayerView>& ops) { ops.message("OnPlayerAuthorized", &PlayerView::OnPlayerAuthorized); }

void PlayerView::onCreate() {
  if (!FPSCamera) FPSCamera = object().getComponentInChildren<valkor::FPSCamera>(true);
  if (!character) character = getComponent<CharacterSystem>();
  // Starting from the current view keeps the initial one out of the timeline; only later changes
  // are written.
  reported_ = View;
}

OrbitCamera* PlayerView::orbit() const {
  SceneObject* f = freeCamera.get();
  return f ? f->getComponent<OrbitCamera>() : nullptr;
}

void PlayerView::OnPlayerAuthorized() {
  // The two names differ by case: freeCamera is the instance, FreeCamera the template. A second
  // authorisation finds the instance and makes no other.
  if (!freeCamera && FreeCamera) {
    SceneObject* cam = world().instantiate(*FreeCamera, transform().position(), quat::identity());
    if (auto* o = cam->getComponent<OrbitCamera>()) o->Target = object().root();
    freeCamera = cam;
  }
  viewUpdate();
}

// FreeView and None are left as they are, so this toggle can't leave the free camera.
void PlayerView::SwithView() {
  if (View == PlayerViewType::FirstVeiw)
    View = PlayerViewType::ThirdView;
  else if (View == PlayerViewType::ThirdView)
    View = PlayerViewType::FirstVeiw;
}

void PlayerView::SwithViewSide() {
  if (valkor::FPSCamera* rig = FPSCamera.get()) rig->ThirdViewInvert = -rig->ThirdViewInvert;
}

void PlayerView::onLateFrame() {
  // This also runs for characters that are not the local player's, which the switch in viewUpdate
  // passes over.
  if (SceneObject* f = freeCamera.get()) {
    bool on = View == PlayerViewType::FreeView;
    if (f->activeSelf() != on) f->setActive(on);
  }
  viewUpdate();
}

void PlayerView::viewUpdate() {
  CharacterSystem* c = character.get();
  valkor::FPSCamera* rig = FPSCamera.get();
  SceneObject* f = freeCamera.get();
  auto showBody = [&](bool on) {
    for (auto& o : PlayerObjects)
      if (o && o->activeSelf() != on) o->setActive(on);
  };
  auto setActive = [](SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
  };
  if (c && c->IsMine) {
    switch (View) {
      case PlayerViewType::FirstVeiw:
        showBody(false);
        if (rig) setActive(&rig->object(), true);
        setActive(f, false);
        break;
      case PlayerViewType::FreeView:
        showBody(true);
        if (rig) setActive(&rig->object(), false);
        setActive(f, true);
        // OrbitDistance is written over the camera's own distance on each pass, so a zoom has to
        // change OrbitDistance to last.
        if (OrbitCamera* o = orbit()) o->distance = OrbitDistance;
        break;
      case PlayerViewType::ThirdView:
        if (rig) setActive(&rig->object(), true);
        setActive(f, false);
        // The body also disappears in third person while the rig zooms with hideWhenScoping set.
        showBody(!(rig && rig->zooming && rig->hideWhenScoping));
        break;
      case PlayerViewType::None: break;
    }
  }
  // The correction comes after the objects were arranged, so they follow a corrected View on the
  // next pass, while IsThirdView below already uses it.
  if (GameManager* gm = Valkor::of(world()).gameManager.get()) {
    if (gm->GameViewType == GameView::FPS && View == PlayerViewType::ThirdView) View = PlayerViewType::FirstVeiw;
    if (gm->GameViewType == GameView::TPS && View == PlayerViewType::FirstVeiw) View = PlayerViewType::ThirdView;
  }
  if (rig) rig->IsThirdView = View == PlayerViewType::ThirdView;
  if (c && rig && c->MovementIndex < c->MovementPreset.size())
    rig->transform().localPosition = c->MovementPreset[c->MovementIndex].FPSCamOffset;
  // Comparing after the correction keeps refused switches out: in an FPS match a change to
  // ThirdView is back at FirstVeiw by now and writes nothing.
  if (c && c->IsMine && View != reported_) {
    timeline(world(), "view", toString(View));
    reported_ = View;
  }
}

}  // namespace valkor
