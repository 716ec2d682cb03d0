/*
 * Places a level's starting loot on the server. Items go through the game network's spawn request;
 * boxes and breakables are copied from their templates, filled in and then spawned, and a copy
 * whose spawn fails is destroyed.
 */
#include "game/world/world_loot.h"

#include <fmt/format.h>

#include "game/core/valkor.h"
#include "game/items/item_data.h"
#include "game/netgame/game_network.h"

namespace valkor {

void WorldLoot::onStart() {
  GameNetwork* gn = Valkor::of(world()).gameNetwork.get();
  if (!gn || !NetworkManager::of(world()).isServer()) return;
  for (const Item& i : Items)
    if (i.item) gn->RequestSpawnItem(i.item.get(), i.numTag, i.num, i.position, quat::identity());
  int n = 0;
  for (const Box& b : Boxes) {
    SceneObject* o = BoxTemplate ? world().instantiate(*BoxTemplate, b.position, quat::identity()) : nullptr;
    auto* box = o ? o->getComponent<TreasureBox>() : nullptr;
    if (!box) continue;
    // n counts only copies that have the component, so skipped entries leave no gap in the names.
    o->name = fmt::format("TreasureBox{}", n++);
    // hpMax has to fit 0 to 255, the range of the cast; HP starts full.
    box->HPmax = static_cast<uint8_t>(b.hpMax);
    box->HP = static_cast<uint8_t>(b.hpMax);
    box->DropRate = b.dropRate;
    box->Item = b.items;
    if (!NetworkManager::of(world()).spawn(o)) world().destroy(o);
  }
  n = 0;
  for (const Breakable& b : Breakables) {
    SceneObject* o = BreakableTemplate ? world().instantiate(*BreakableTemplate, b.position, quat::identity()) : nullptr;
    auto* brk = o ? o->getComponent<BreakableObject>() : nullptr;
    if (!brk) continue;
    o->name = fmt::format("Breakable{}", n++);
    brk->HPmax = static_cast<uint8_t>(b.hpMax);
    brk->HP = static_cast<uint8_t>(b.hpMax);
    brk->Drops = b.drops;
    if (!NetworkManager::of(world()).spawn(o)) world().destroy(o);
  }
}

}  // namespace valkor
