/*
 * Runs the crate as a small state machine on the server, with unpackaged as its state. While it is
 * false, onFrame searches the tagged targets for the local player and calls offer once he is near;
 * offer sets it, and onFrame then only watches the remembered palyer until he has walked far
 * enough away. Spawn is not part of that loop: it runs later, from the panel's callback.
 */
#include "game/world/air_drop.h"

#include <cmath>

#include <fmt/format.h>

#include "game/bots/ai_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/hud/air_package_panel.h"
#include "game/items/item_manager.h"
#include "game/netgame/game_network.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

// The sign is dropped, so a negative scale scatters like a positive one. A half-scale of 2.7 gives
// t = 2 and an offset of -2, -1, 0 or 1. Infinity and NaN count as 0, since converting them to int
// is undefined.
int AirDrop::scatter(Random& r, float halfScale) {
  int t = std::isfinite(halfScale) ? static_cast<int>(halfScale) : 0;
  if (t < 0) t = -t;
  if (t == 0) return 0;
  return r.range(-t, t);
}

void AirDrop::onStart() {
  if (!rig) rig = getComponent<Rigidbody>();
}

void AirDrop::onFrame() {
  if (!isServer()) return;
  if (Parachute && Parachute->activeSelf() && rig) rig->addForce({0, FloatForce, 0});
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  AIManager* ai = Valkor::of(world()).aiManager.get();
  if (!sdk || sdk->player.empty() || !ai) return;
  vec3 at = transform().position();
  if (!unpackaged) {
    TargetCollector* list = ai->FindTargetTag(PlayerTag);
    if (!list) return;
    for (const Ref<SceneObject>& o : list->Targets) {
      SceneObject* c = o.get();
      if (!c || c->name != sdk->player) continue;
      palyer = c;
      if (distance(c->transform.position(), at) < DistanceUnpack) {
        offer(*c);
        return;
      }
    }
  } else if (SceneObject* p = palyer.get()) {
    // With DistanceUnpack 3 the offer arms again between 4 and 5 units; the gap above 3 keeps it
    // from reopening at once for a player standing on the edge.
    if (rearms(distance(p->transform.position(), at), DistanceUnpack)) unpackaged = false;
  }
}

void AirDrop::offer(SceneObject&) {
  // Set first, so that the search in onFrame stops even when there is no panel to show.
  unpackaged = true;
  CallAdsMgr::Push({"124", 2});
  AirPackagePanel* panel = AirPackagePanel::_Instance(world());
  if (!panel) return;
  // The answer may come after the crate is gone, so the callback holds a Ref and checks it instead
  // of capturing the bare pointer.
  Ref<AirDrop> self(this);
  panel->Show(
      [self] {
        AirDrop* d = self.get();
        if (!d || d->destroying()) return;
        d->Spawn();
        d->world().destroy(&d->object(), 0.2);
      },
      [] {});
}

void AirDrop::onCollisionEnter(const Collision&) {
  if (Parachute && Parachute->activeSelf()) Parachute->setActive(false);
  // landed_ is set only after this test, so later bounces are not logged again.
  if (!landed_ && isServer()) {
    vec3 p = transform().position();
    timeline(world(), "airdrop", fmt::format("land at ({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z));
  }
  landed_ = true;
}

void AirDrop::Spawn() {
  if (!isServer()) return;
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  ItemManager* items = Valkor::of(world()).itemManager.get();
  if (!net) return;
  vec3 scale = transform().lossyScale();
  Random& r = world().random();
  for (int i = 0; i < ItemNum; ++i) {
    int a = scatter(r, scale.x / 2);
    int c = scatter(r, scale.z / 2);
    vec3 point = transform().position() + vec3{float(a), 0, float(c)};
    RaycastHit hit;
    // Looks for the surface up to 1000 units below and raises the item by Offset; without a hit
    // the item stays at the crate's height.
    vec3 at = physics(world()).raycast(point, vec3::down(), hit, 1000.f) ? hit.point + Offset : point;
    ItemData* item = nullptr;
    if (Item.empty()) {
      if (items && !items->ItemsList.empty())
        item = items->ItemsList[static_cast<size_t>(r.range(0, static_cast<int>(items->ItemsList.size())))].get();
    } else if (static_cast<size_t>(i) < Item.size()) {
      // Slot i serves pass i, so ItemNum 3 with two entries spawns at most two items.
      item = Item[static_cast<size_t>(i)].get();
    }
    if (!item) continue;
    if (net->RequestSpawnItem(item, item->NumTag.get(), item->Quantity.get(), at, quat::identity()))
      timeline(world(), "airdrop", fmt::format("item {} x{}", item->timelineKey(), item->Quantity.get()));
  }
}

}  // namespace valkor
