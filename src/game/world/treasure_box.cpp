/*
 * Spawns loot on the server when a box or a breakable dies, then runs the base death step. The box
 * draws against DropRate, picks one entry and looks for the ground below; the breakable picks one
 * of its Drops with no such draw and uses its own position.
 */
#include "game/world/treasure_box.h"

#include <fmt/format.h>

#include "engine/physics.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/item_data.h"
#include "game/items/item_drop_after_dead.h"
#include "game/netgame/game_network.h"

namespace valkor {

void TreasureBox::OnThisThingDead() {
  GameNetwork* gn = Valkor::of(world()).gameNetwork.get();
  if (isServer() && gn) {
    int r = world().random().range(0, 100);
    if (lootDraws(r, DropRate) && !Item.empty()) {
      const Ref<ItemData>& entry = Item[static_cast<size_t>(world().random().range(0, static_cast<int>(Item.size())))];
      // The ray starts one unit above the box; with no hit within 1000 units the loot appears at
      // that start point, without Offset.
      vec3 from = transform().position() + vec3{0, 1, 0};
      vec3 at = from;
      RaycastHit hit;
      if (physics(world()).raycast(from, vec3::down(), hit, 1000.f)) at = hit.point + Offset;
      if (SceneObject* o = entry ? gn->RequestSpawnObject(&entry->object(), at, quat::identity()) : nullptr) {
        auto* d = o->getComponent<ItemData>();
        timeline(world(), "loot", fmt::format("{} {} x{}", timelineName(), d ? d->timelineKey() : o->name,
                                              d ? d->Quantity.get() : 1));
      }
    }
  }
  DamageManager::OnThisThingDead();
}

void BreakableObject::OnThisThingDead() {
  GameNetwork* gn = Valkor::of(world()).gameNetwork.get();
  if (isServer() && gn && !Drops.empty()) {
    const DropInstance& d = Drops[static_cast<size_t>(world().random().range(0, static_cast<int>(Drops.size())))];
    // An entry with no item or a Number below 1 gives nothing; no other entry is drawn instead.
    if (d.Item && d.Number >= 1 && gn->RequestSpawnItem(d.Item.get(), -1, d.Number, transform().position(), quat::identity()))
      timeline(world(), "loot", fmt::format("{} {} x{}", timelineName(), d.Item->timelineKey(), d.Number));
  }
  DamageManager::OnThisThingDead();
}

}  // namespace valkor
