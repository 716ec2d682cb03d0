/*
 * Rolls the loot of a dead bot or animal on the server and drops it around the body. One draw
 * against DropRate decides whether there is loot at all; then up to two table entries are picked,
 * placed at random and spawned through the game network.
 */
#include "game/items/item_drop_after_dead.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/physics.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/damage_manager.h"
#include "game/items/item_data.h"
#include "game/netgame/game_network.h"

namespace valkor {

void ItemDropAfterDead::DropItem() {
  GameNetwork* gn = Valkor::of(world()).gameNetwork.get();
  if (!gn || !NetworkManager::of(world()).isServer()) return;
  Random& rnd = world().random();
  int r = rnd.range(0, 100);
  // With a DropRate of 0.25 the threshold is 74.25, so draws of 75 to 99 drop.
  if (!lootDraws(r, DropRate)) return;
  int n = static_cast<int>(Item.size());
  if (n == 0) return;
  // The first item from [0, min(5, n)), the second from [5, n) when the table has one.
  int picks[2] = {rnd.range(0, std::min(5, n)), n > 5 ? rnd.range(5, n) : -1};
  vec3 scale = transform().localScale;
  // Half the scale, cut to whole units: a scale of 5 gives 2, and a scale below 2 gives 0, so
  // there is no spread.
  int hx = static_cast<int>(scale.x / 2), hz = static_cast<int>(scale.z / 2);
  std::string who = object().name;
  if (auto* dm = getComponent<DamageManager>()) who = dm->timelineName();
  for (int i : picks) {
    if (i < 0) continue;
    ItemData* d = Item[static_cast<size_t>(i)].get();
    if (!d) continue;
    int num = static_cast<size_t>(i) < DropNum.size() ? DropNum[static_cast<size_t>(i)] : 1;
    vec3 p = transform().position() + vec3{float(rnd.range(-hx, hx)), 0, float(rnd.range(-hz, hz))};
    RaycastHit hit;
    // Without ground within 1000 units below, the item stays at the body's height and Offset is
    // not added.
    if (physics(world()).raycast(p, vec3::down(), hit, 1000.f)) p = hit.point + Offset;
    if (num < 1) continue;
    if (gn->RequestSpawnItem(d, d->NumTag.get(), num, p, quat::identity()))
      timeline(world(), "loot", fmt::format("{} {} x{}", who, d->timelineKey(), num));
  }
}

}  // namespace valkor
