/*
 * Runs the bag rotation, the delayed close button and the width of the supply panel. Init fills
 * packageContainer, GetWeapon rebuilds it without the taken ids, and onPhysicsStep shows its
 * entries in turn until it is empty. SupplyPanelWidth reads the carousel's flags whenever it is
 * enabled or told of a change.
 */
#include "game/hud/change_package.h"

#include <algorithm>

#include "game/core/timeline.h"
#include "game/hud/get_ad_weapon.h"

namespace valkor {


bool ChangePackage::flag(int n) const {
  switch (n) {
    case 1: return isGetAk;
    case 2: return M4;
    case 3: return sniper;
    case 4: return item4;
    default: return false;
  }
}

void ChangePackage::setFlag(int n, bool on) {
  switch (n) {
    case 1: isGetAk = on; break;
    case 2: M4 = on; break;
    case 3: sniper = on; break;
    case 4: item4 = on; break;
    default: break;
  }
}

void ChangePackage::Init() {
  packageContainer.clear();
  idLis.clear();
  for (const Ref<GetADWeapon>& p : packages)
    if (GetADWeapon* e = p.get()) {
      packageContainer.push_back(Ref<SceneObject>(&e->object()));
      setActive(&e->object(), false);
    }
  if (!packages.empty() && packages.front()) setActive(&packages.front()->object(), true);
  setActive(bg.get(), true);
  if (!packageContainer.empty() && !shown_) timeline(world(), "offer", "carousel open");
  shown_ = !packageContainer.empty();
}

GetADWeapon* ChangePackage::shown() const {
  if (!bg || !bg->activeInHierarchy()) return nullptr;
  for (const Ref<GetADWeapon>& p : packages)
    if (GetADWeapon* e = p.get(); e && e->object().activeSelf()) return e;
  return nullptr;
}

void ChangePackage::GetWeapon(int id) {
  // Rebuilt from packages and every id taken so far, so an id given twice does no harm.
  packageContainer.clear();
  idLis.push_back(id);
  for (const Ref<GetADWeapon>& p : packages)
    if (GetADWeapon* e = p.get(); e && std::find(idLis.begin(), idLis.end(), e->id) == idLis.end())
      packageContainer.push_back(Ref<SceneObject>(&e->object()));
  // A full interval is already counted, so the next step that reaches the timer switches bags
  // without a further wait.
  waiteTime = kRotateSeconds;
}

void ChangePackage::onPhysicsStep() {
  ChangePackage* shared = _Instance(world());
  if (!shared || !shared->isRechieveGroud) return;
  if (packageContainer.empty()) {
    for (const Ref<GetADWeapon>& p : packages)
      if (p) setActive(&p->object(), false);
    setActive(bg.get(), false);
    // This branch runs on every step while the rotation is empty; shown_ keeps the line to one per
    // showing.
    if (shown_) timeline(world(), "offer", "carousel closed");
    shown_ = false;
    return;
  }
  waiteTime += static_cast<float>(world().time().fixedDeltaTime);
  if (waiteTime < kRotateSeconds) return;
  waiteTime = 0;
  for (const Ref<GetADWeapon>& p : packages)
    if (p) setActive(&p->object(), false);
  ++index;
  // With three bags index 2 goes to 3 and back to 0. The test also catches an index left past the
  // end after a bag was removed.
  if (index < 0 || index >= static_cast<int>(packageContainer.size())) index = 0;
  setActive(packageContainer[static_cast<size_t>(index)].get(), true);
}

void CloseButtonDelay::hide(World& w) {
  SceneObject* b = closedBtn.get();
  if (!b) return;
  b->transform.localScale = vec3::zero();
  delayTime = w.time().realtimeSinceStartup;
  delayBool = true;
}

bool CloseButtonDelay::step(World& w) {
  // Clearing delayBool on the reveal makes later calls return false until hide is called again.
  if (!delayBool || w.time().realtimeSinceStartup - delayTime < kSeconds) return false;
  SceneObject* b = closedBtn.get();
  if (!b) return false;
  b->transform.localScale = {1, 1, 1};
  delayBool = false;
  return true;
}

void SupplyPanelWidth::onEnable() {
  count = 0;
  for (const Ref<SceneObject>& p : package) setActive(p.get(), true);
  close.hide(world());
  Changed();
}

void SupplyPanelWidth::Changed() {
  RectTransform* r = rect.get();
  if (!r) return;
  ChangePackage* carousel = ChangePackage::_Instance(world());
  count = carousel ? carousel->flagsSet() : 0;
  // One bag taken gives 258 - 170 = 88.
  r->sizeDelta.x = kBaseWidth - kPerBag * static_cast<float>(count);
}

}  // namespace valkor
