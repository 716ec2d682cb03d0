/*
 * Extends the minimal content with a few weapons, gear pieces and stackable items, a loot table
 * and, on request, a bot with its spawner. ItemMatch hosts a match on that content, and its
 * lookups go from the world to the manager, character or inventory a test needs. Those lookups
 * return null while the object is absent, so a test can call them at any stage.
 */
#include "support/item_fixture.h"

#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/netgame/player_manager.h"

namespace valkor::test {

ContentData itemContent(bool withBots) {
  ContentData d = content::minimal();
  auto weapon = [](std::string key, int type, int magazine, float distance, std::string ammo) {
    ItemDef def;
    def.key = def.name = std::move(key);
    def.unique = true;
    def.hasEquip = true;
    def.equipType = type;
    def.autoEquip = def.autoToggle = true;
    def.hasWeapon = true;
    def.numTag = magazine;
    // One number sets the tag, the current and maximum ammunition and the clip size, so a weapon
    // starts full: "ak" has 30 in all four.
    def.ammo = def.ammoMax = def.clipSize = magazine;
    def.distance = distance;
    def.ammoItem = std::move(ammo);
    return def;
  };
  ItemDef fists = weapon("fists", 9, 0, 2, "");
  fists.infinityAmmo = true;
  // Replaces the 0 that the helper took from the magazine argument.
  fists.numTag = -1;
  // The order of these insertions is the order of the ids VK0 to VK7 listed in the header, so a
  // new item belongs after "ammo".
  d.items.items.push_back(fists);
  d.items.items.push_back(weapon("pistol", 8, 15, 60, "ammo"));
  d.items.items.push_back(weapon("ak", 7, 30, 120, "ammo"));
  d.items.items.push_back(weapon("m4", 7, 30, 130, "ammo"));
  auto gear = [](std::string key, int type) {
    ItemDef def;
    def.key = def.name = std::move(key);
    def.unique = true;
    def.hasEquip = true;
    def.equipType = type;
    def.autoEquip = true;
    return def;
  };
  d.items.items.push_back(gear("helmet", 2));
  d.items.items.push_back(gear("boots", 5));
  auto stack = [](std::string key, int quantity) {
    ItemDef def;
    def.key = def.name = std::move(key);
    def.stack = true;
    def.quantity = quantity;
    return def;
  };
  d.items.items.push_back(stack("bandage", 5));
  d.items.items.push_back(stack("ammo", 30));
  LootData loot;
  loot.items = {"pistol", "ak", "m4", "helmet", "bandage", "ammo", "ammo", "bandage"};
  // Runs parallel to `items`, entry by entry, so both lists must keep the same length. Repeated
  // keys are separate entries: "ammo" appears with 30 and with 20, "bandage" with 3 and with 2.
  loot.dropNum = {1, 1, 1, 1, 3, 30, 20, 2};
  d.items.loot["bot"] = loot;
  if (withBots) {
    d.map.hasEnemySpawner = true;
    d.map.enemySpawner = {{0, 0, 0}, {40, 1, 40}};
    BotData bot;
    bot.templateName = "Bot";
    d.bots = {bot};
    // The key repeats the bot's templateName, while the lower-case "bot" below names the loot
    // table filled above; the two differ in case.
    BotItemsData& items = d.items.bots["Bot"];
    items.starterItems = {{"fists", 1}};
    items.itemSets.push_back({{"ak"}, true, 60});
    items.itemSets.push_back({{"ammo", "bandage", "helmet"}, false, 60});
    items.loot = "bot";
  }
  return d;
}

// The frames give the local player time to enter, so player() can be used right after
// construction.
ItemMatch::ItemMatch(ContentData c, SessionOptions o) : HostedMatch(o, std::move(c)) { stepFrames(5); }

HumanCharacter* ItemMatch::player() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  // Null without a manager or a playing character, and also when that character is not a
  // HumanCharacter.
  return pm && pm->PlayingCharacter ? dynamic_cast<HumanCharacter*>(pm->PlayingCharacter.get()) : nullptr;
}

CharacterInventory* ItemMatch::inventory() {
  HumanCharacter* p = player();
  return p ? p->getComponent<CharacterInventory>() : nullptr;
}

ItemData* ItemMatch::item(const std::string& key) {
  ItemManager* m = Valkor::of(world()).itemManager.get();
  return m ? m->itemByKey(key) : nullptr;
}

CharacterInventory* ItemMatch::addBot(vec3 at, const std::string& name) {
  // Goes through addCharacter, so the bot is spawned on the network with 150 health.
  CharacterSystem* c = addCharacter(at, 150, name);
  return c->getComponent<CharacterInventory>();
}

int ItemMatch::worldItems(const std::string& key) {
  int n = 0;
  for (ItemData* d : world().findObjectsOfType<ItemData>())
    if (d->key == key && !d->taken() && d->identity() && d->identity()->netId != 0) ++n;
  return n;
}

}  // namespace valkor::test
