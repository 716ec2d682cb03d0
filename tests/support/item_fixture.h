#pragma once
// Small item content built in code: eight definitions whose ids are VK0..VK7, a loot table and
// a bot template with timed sets, on top of the minimal content.
//
//   VK0 fists   MeleeWeapon, held at once       VK4 helmet   Head
//   VK1 pistol  SecondaryGun, magazine 15       VK5 boots    Foot (no character has a Foot point)
//   VK2 ak      PrimaryGun, magazine 30         VK6 bandage  stackable
//   VK3 m4      PrimaryGun, magazine 30         VK7 ammo     stackable, 30 a world item

#include "game/content/content.h"
#include "support/game_fixture.h"

namespace valkor {
class CharacterInventory;
class HumanCharacter;
class ItemData;
}  // namespace valkor

namespace valkor::test {

ContentData itemContent(bool withBots = false);

// A hosted match of the item content whose local player has come in.
struct ItemMatch : HostedMatch {
  explicit ItemMatch(ContentData c = itemContent(), SessionOptions o = {});
  HumanCharacter* player();
  CharacterInventory* inventory();
  ItemData* item(const std::string& key);
  // A character without a player id at `at`, with an inventory.
  CharacterInventory* addBot(vec3 at, const std::string& name = "bot");
  // World items of a kind lying in the world.
  int worldItems(const std::string& key);
};

}  // namespace valkor::test
