/*
 * Carries a player's inventory into the world at death. The controlling copy writes its stacks as
 * text and sends it to the server, which checks shape, ids and counts before it spawns anything.
 * With DropSplit off the text goes whole into one backpack; with it on the entries are spawned one
 * by one. A flag on the server's copy allows one drop per death, and a frame that sees the
 * character alive clears it.
 */
#include "game/items/character_item_droper.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/items/item_text.h"
#include "game/netgame/game_network.h"
#include "game/world/item_backpack.h"

namespace valkor {

void CharacterItemDroper::describeNet(NetOps<CharacterItemDroper>& n) {
  CallPolicy p = CallPolicy::Rare();
  p.stringCap = CharacterInventory::kItemTextCap;
  n.command(VALKOR_CALL(CharacterItemDroper, CmdDropItem), p);
}

void CharacterItemDroper::onCreate() {
  if (!character) character = getComponent<CharacterSystem>();
}

void CharacterItemDroper::onFrame() {
  if (character && character->IsAlive) droppedThisDeath_ = false;
}

void CharacterItemDroper::DropItem() {
  CharacterSystem* c = character.get();
  auto* inv = getComponent<CharacterInventory>();
  if (!c || !inv || !c->computeIsMine()) return;
  command(&CharacterItemDroper::CmdDropItem, inv->GetItemDataText());
}

bool acceptableDropText(World& w, const std::string& text) {
  ItemManager* m = Valkor::of(w).itemManager.get();
  std::vector<std::string_view> lists[4];
  if (!m || !splitItemListText(text, lists)) return false;
  if (lists[0].size() != lists[1].size() || lists[0].size() != lists[2].size()) return false;
  if (lists[0].size() > CharacterItemDroper::kMaxStacks + 1) return false;
  for (size_t i = 0; i < lists[0].size(); ++i) {
    // An empty id passes only as the last entry, with its num and numtag empty too, as a trailing
    // separator would leave it.
    if (lists[0][i].empty()) {
      if (i + 1 != lists[0].size() || !lists[1][i].empty() || !lists[2][i].empty()) return false;
      continue;
    }
    if (!m->GetItemDataByID(std::string(lists[0][i]))) return false;
    // An unreadable count becomes 0, so the range test below refuses it as well.
    int num = parseIntOr(lists[1][i], 0);
    if (num < 1 || num > CharacterItemDroper::kMaxStackCount) return false;
    // INT32_MIN marks a numtag that did not parse; other negative values pass, such as the -1 of a
    // stack with no tag.
    if (parseIntOr(lists[2][i], INT32_MIN) == INT32_MIN) return false;
  }
  return true;
}

void CharacterItemDroper::CmdDropItem(std::string text) {
  CharacterSystem* c = character.get();
  if (!c || c->IsAlive || droppedThisDeath_ || !acceptableDropText(world(), text)) {
    world().log().warning("refused a dropped inventory of " + (c ? c->timelineName() : object().name));
    return;
  }
  // Set before the spawning, so a second command in the same death is refused whatever becomes of
  // this one.
  droppedThisDeath_ = true;
  GameNetwork* gn = Valkor::of(world()).gameNetwork.get();
  if (!gn) return;
  vec3 at = transform().position();
  if (!DropSplit) {
    if (!Backpack) return;
    SceneObject* o = world().instantiate(*Backpack, at, quat::identity());
    auto* bag = o->getComponent<ItemBackpack>();
    if (!bag || !NetworkManager::of(world()).spawn(o)) {
      world().destroy(o);
      return;
    }
    bag->SetDropItem(text);
    timeline(world(), "drop", fmt::format("{} {} x1", c->timelineName(), bag->timelineKey()));
    return;
  }
  ItemManager* m = Valkor::of(world()).itemManager.get();
  std::vector<ItemTextEntry> entries;
  if (!m || !parseItemListText(text, entries)) return;
  // All the stacks land on the same spot, each with its own numtag, and only those that really
  // spawned reach the timeline.
  for (const ItemTextEntry& e : entries)
    if (ItemData* d = m->GetItemDataByID(e.id))
      if (gn->RequestSpawnItem(d, e.numtag, e.num, at, quat::identity()))
        timeline(world(), "drop", fmt::format("{} {} x{}", c->timelineName(), d->timelineKey(), e.num));
}

}  // namespace valkor
