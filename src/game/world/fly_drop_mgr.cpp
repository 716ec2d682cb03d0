/*
 * Drops a crate near the player and offers supplies when the player walks up to it. onEnable finds
 * the player, positions the crate and schedules release, which starts the fall and sets check. The
 * first contact clears check and, after a delay, placeSmoke sets statCheck; from then on onFrame
 * measures the distance. The two flags keep falling and offering apart, and isOpen limits the
 * offer to one per approach.
 */
#include "game/world/fly_drop_mgr.h"

#include <fmt/format.h>

#include "game/bots/ai_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/hud/fly_btn_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {
std::string vecText(vec3 p) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z); }
}  // namespace

void FlyDropMgr::onEnable() {
  if (!rig) rig = getComponent<Rigidbody>();
  findPlayer();
  place();
  // Scheduled even when no player was found, so the crate then falls from where it was made.
  callLater(0.2, &FlyDropMgr::release);
}

void FlyDropMgr::findPlayer() {
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  AIManager* ai = Valkor::of(world()).aiManager.get();
  if (!sdk || sdk->player.empty() || !ai) return;
  TargetCollector* list = ai->FindTargetTag(PlayerTag);
  if (!list) return;
  // The last one of that name, as the list is walked.
  for (const Ref<SceneObject>& o : list->Targets)
    if (SceneObject* c = o.get(); c && c->name == sdk->player) player = c;
}

void FlyDropMgr::place() {
  SceneObject* p = player.get();
  if (!p) return;
  isOpen = false;
  world().log().info("this.player>>>>>>>>>>>>>>>>>" + vecText(p->transform.position()));
  // In the player's own frame: up and ahead of the way it faces.
  object().setParent(p, false);
  transform().localPosition = vec3::zero();
  transform().localRotation = quat::identity();
  transform().localPosition = {0, 10, 10};
  // Detaching with the world pose kept turns the local offset into a fixed world position, so the
  // crate does not follow the player.
  object().setParent(nullptr, true);
  world().log().info(" this.transform.position>>>>>>>>>>>>>>>>>" + vecText(transform().position()));
}

void FlyDropMgr::release() {
  if (Rigidbody* body = rig.get()) body->isKinematic = false;
  transform().localScale = {1, 1, 1};
  check = true;
}

void FlyDropMgr::onFrame() {
  if (statCheck) distanceCheck();
  if (SceneObject* s = tempSmoke.get()) s->transform.setPosition(transform().position());
  // A push upwards while check is set, so it slows only the fall before the first contact.
  if (check)
    if (Rigidbody* body = rig.get()) body->addForce({0, FloatForce, 0});
}

void FlyDropMgr::onCollisionEnter(const Collision&) {
  if (!check) return;
  // Cleared at once, so later bounces schedule no second placeSmoke.
  check = false;
  callLater(0.6, &FlyDropMgr::placeSmoke);
}

void FlyDropMgr::placeSmoke() {
  vec3 at = transform().position();
  if (smoke && !tempSmoke) tempSmoke = world().instantiate(*smoke, at, quat::identity());
  statCheck = isSet = true;
  timeline(world(), "dropbox", fmt::format("land at ({:.1f}, {:.1f}, {:.1f})", at.x, at.y, at.z));
}

void FlyDropMgr::distanceCheck() {
  SceneObject* p = player.get();
  if (!p) return;
  float d = valkor::distance(transform().position(), p->transform.position());
  // With distance 4 the offer opens at 3 or nearer and is armed again at 4.5 or farther; at 3.5
  // isOpen stays as it is, so small steps around the edge do not reopen the panel.
  if (opensAt(d) && !isOpen) {
    if (FlyBtnManager* m = FlyBtnManager::_Instance(world())) m->OpenPanel();
    World& w = world();
    WriteStatus st = pref::countEvent(*platform(w).prefs, pref::PassivityShowFlyBtn, [](const std::string& v) {
      UnityCallSDK::U3dCallFireBase("Stage_PassivityShowaDrop_Count", v);
    });
    if (!st) w.log().error(std::string(pref::PassivityShowFlyBtn.name) + " could not be saved: " + st.reason);
    isOpen = true;
  } else if (rearmsAt(d)) {
    isOpen = false;
  }
}

void FlyDropMgr::dropSmoke() {
  if (SceneObject* s = tempSmoke.get()) world().destroy(s);
  tempSmoke = nullptr;
}

}  // namespace valkor
