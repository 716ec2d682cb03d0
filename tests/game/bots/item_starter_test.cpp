// The bots' timed item sets: the first one arrives 36 to 60 seconds after a bot starts, a
// delivered rifle ends in the bot's hands, and the match's EquipItemAI hands out starter items.

#include <gtest/gtest.h>

#include "game/bots/ai_character_shooter_nav.h"
#include "game/bots/ai_item_starter.h"
#include "game/character/character_system.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/match/battle_royale_game_play.h"
#include "game/weapons/ai_weapon.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

// A match for 20 players with item content, which gives 19 bots once the battle has started.
struct BotItems : test::ItemMatch {
  BotItems() : test::ItemMatch(test::itemContent(true), options()) {}
  static SessionOptions options() {
    SessionOptions o;
    o.players = 20;
    return o;
  }
  // Entries of AIs can be empty, so they are skipped. The result holds plain pointers, good for as
  // long as the bots exist; a test that steps through a fight should read AIs again.
  std::vector<SceneObject*> bots() {
    std::vector<SceneObject*> out;
    for (auto& b : controller()->AIs)
      if (b) out.push_back(b.get());
    return out;
  }
  // Looks at the bot's direct children, not deeper, and gives null when none of them carries an
  // AIWeapon.
  static AIWeapon* weaponOf(SceneObject* bot) {
    for (SceneObject* c : bot->children())
      if (auto* w = c->getComponent<AIWeapon>()) return w;
    return nullptr;
  }
};

TEST(BotItems, TheFirstSetArrivesWithinItsWindowAndARifleEndsInTheHands) {
  BotItems m;
  m.startBattle();
  auto bots = m.bots();
  ASSERT_EQ(bots.size(), 19u);
  // One second short of the earliest delivery at 36 s, so no bot may have a set or be fighting
  // yet.
  m.stepGameSeconds(35);
  for (SceneObject* b : bots) {
    EXPECT_EQ(b->getComponent<AIItemStarter>()->CurrentSet, 0);
    EXPECT_FALSE(b->getComponent<AICharacterShooterNav>()->Fighting);
  }
  // 35 + 26 = 61 s, just past the latest first delivery at 60 s. The second set is at least
  // another 60 s away, so CurrentSet must be exactly 1.
  m.stepGameSeconds(26);
  int armed = 0;
  // Armed bots fight, and some may be gone by now. The pointers collected before the step could be
  // stale, so the references are read afresh.
  for (auto& ref : m.controller()->AIs) {
    SceneObject* b = ref.get();
    if (!b) continue;
    auto* starter = b->getComponent<AIItemStarter>();
    EXPECT_EQ(starter->CurrentSet, 1);
    EXPECT_TRUE(b->getComponent<AICharacterShooterNav>()->Fighting);
    EXPECT_GE(starter->TimeWait, 60.f);
    EXPECT_LE(starter->TimeWait, 90.f);
    AIWeapon* weapon = BotItems::weaponOf(b);
    ASSERT_NE(weapon, nullptr);
    FPSWeaponEquipment* held = weapon->EquippedWeapon.get();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->InfinityAmmo);
    EXPECT_FALSE(held->IsVisible);
    EXPECT_EQ(held->ItemID, m.item("ak")->ItemID);
    EXPECT_FLOAT_EQ(b->getComponent<CharacterSystem>()->PrimaryWeaponDistance, 120.f);
    EXPECT_EQ(b->getComponent<CharacterInventory>()->StickerTextData.get(),
              b->getComponent<CharacterInventory>()->GenStickerTextData());
    ++armed;
  }
  EXPECT_GT(armed, 0);
  // The 19 lines from the spawning stay in the count: with 19 bots armed the total is 38.
  EXPECT_EQ(m.linesOf("bot").size(), 19u + armed) << "one line per delivery";
}

TEST(BotItems, ASetOfAllItsItemsGivesThemInOrderAndEquipItemAIHandsOutStarters) {
  BotItems m;
  m.startBattle();
  SceneObject* bot = m.bots().front();
  auto* inv = bot->getComponent<CharacterInventory>();
  {
    WorldScope s(m.world());
    m.controller()->EquipItemAI();
    ASSERT_EQ(inv->Items.size(), 1u);
    EXPECT_EQ(inv->Items[0]->Item->key, "fists");
    EXPECT_TRUE(bot->getComponent<AICharacterShooterNav>()->Fighting);
    auto* starter = bot->getComponent<AIItemStarter>();
    // Hands out the set at index 1 straight away instead of waiting for the timer. Its three items
    // go in behind the fists, so the inventory grows from one to four.
    ASSERT_TRUE(starter->deliver(1));
  }
  ASSERT_EQ(inv->Items.size(), 4u);
  EXPECT_EQ(inv->Items[1]->Item->key, "ammo");
  EXPECT_EQ(inv->Items[2]->Item->key, "bandage");
  EXPECT_EQ(inv->Items[3]->Item->key, "helmet");
  EXPECT_EQ(inv->Items[3]->EquipIndex, 6) << "the helmet goes on the head";
  EXPECT_TRUE(inv->IsReady);
  // The fists' reach of 2 is checked after two frames, which gives the bot time to take them in
  // hand and pass their distance on to the character.
  m.stepFrames(2);
  EXPECT_FLOAT_EQ(bot->getComponent<CharacterSystem>()->PrimaryWeaponDistance, 2.f) << "the fists are in the hands";
}

TEST(BotItems, ARespawnedBotKeepsItsStacksAndGetsItsStartersAgain) {
  BotItems m;
  m.startBattle();
  SceneObject* bot = m.bots().front();
  auto* inv = bot->getComponent<CharacterInventory>();
  auto* c = bot->getComponent<CharacterSystem>();
  WorldScope s(m.world());
  // The same object, with its inventory, has to outlive the death, or there would be nothing to
  // respawn and compare.
  c->DestroyOnDead = false;
  inv->AddItemByItemData(m.item("ammo"), 30, -1, -1);
  c->ApplyDamage(255, vec3::up(), -1, 0);
  m.stepFrames(2);
  c->ReSpawn(0);
  m.stepFrames(1);
  // The ammo given before death stays first with its 30 rounds and the fists come in behind it.
  // EquipItemAI was not called in this test, so the fists come from the respawn.
  ASSERT_EQ(inv->Items.size(), 2u) << "the bot's inventory is not emptied first";
  EXPECT_EQ(inv->GetItemNum(m.item("ammo")), 30);
  EXPECT_EQ(inv->Items[1]->Item->key, "fists");
}

}  // namespace
}  // namespace valkor
