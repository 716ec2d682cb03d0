/*
 * Gives a bot its item sets one after another on the server, using a timer built from timeTmp and
 * TimeWait. onStart draws the first wait, and onFrame calls deliver() once that wait has passed.
 * deliver() puts the items into the inventory and draws the wait before the next set, so
 * CurrentSet may only move on after it succeeds.
 */
#include "game/bots/ai_item_starter.h"

#include <fmt/format.h>

#include "game/bots/ai_character_shooter_nav.h"
#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"

namespace valkor {

void AIItemStarter::onCreate() {
  if (!character) character = getComponent<CharacterSystem>();
  if (!ai) ai = getComponent<AICharacterShooterNav>();
}

void AIItemStarter::onStart() {
  timeTmp = static_cast<float>(world().time().time);
  TimeWait = world().random().range(0.5f * TimeWait + TimeWait / 10, TimeWait);
}

void AIItemStarter::onFrame() {
  CharacterSystem* c = character.get();
  if (!c || !c->isServer() || CurrentSet >= static_cast<int>(ItemSets.size())) return;
  float now = static_cast<float>(world().time().time);
  if (now < timeTmp + TimeWait) return;
  if (deliver(CurrentSet)) {
    ++CurrentSet;
    if (AICharacterShooterNav* nav = ai.get()) nav->Fighting = true;
  }
  // Also restarted after a failed delivery: the same set is tried again after another TimeWait,
  // not on the next frame.
  timeTmp = now;
}

bool AIItemStarter::deliver(int index) {
  CharacterSystem* c = character.get();
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  if (!inv || index < 0 || index >= static_cast<int>(ItemSets.size())) return false;
  const ItemSet& set = ItemSets[static_cast<size_t>(index)];
  float next = set.NextTime > 0 ? set.NextTime : 60;
  // A NextTime of 60 gives a wait of 60 to 90 seconds.
  TimeWait = next + world().random().range(0.f, next / 2);
  std::string given;
  auto give = [&](const Ref<ItemData>& item) {
    // An empty entry gives nothing, yet the set still counts as delivered.
    if (!item) return;
    inv->AddItemByItemData(item.get(), 1, -1, -1);
    given += " " + item->timelineKey();
  };
  if (set.RandomEquipOne) {
    if (!set.Items.empty()) give(set.Items[static_cast<size_t>(world().random().range(0, static_cast<int>(set.Items.size())))]);
  } else {
    for (const Ref<ItemData>& item : set.Items) give(item);
  }
  timeline(world(), "bot", fmt::format("{} set {}:{}", quote(c->timelineName()), index + 1, given));
  inv->IsReady = true;
  inv->command(&CharacterInventory::CmdUpdateOtherInventory, inv->GenStickerTextData());
  return true;
}

}  // namespace valkor
