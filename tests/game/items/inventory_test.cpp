// The inventory: its text forms, adding under a slot limit, the same-type swap, counting, removal,
// dropping and equipping, on the host's own player.

#include <gtest/gtest.h>

#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "game/items/item_text.h"
#include "game/netgame/game_network.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

// Checks one character's stacks together with the points its gear hangs on, since adding, dropping
// or swapping a stack can change both. Apart from the plain parser test, a test builds a
// one-player match, puts stacks in through the inventory's own calls, and reads the result from
// the stack list, the two text forms, the points and the logged lines. The fixture finds the
// player's inventory and holds the world scope for the whole test. Spawned and removed world
// objects are counted after a frame has been stepped.
struct Inv : test::ItemMatch {
  CharacterInventory* inv = nullptr;
  // The base is built before this member, so world() can be called here, and the scope lasts as
  // long as the fixture.
  WorldScope scope{world()};
  Inv() {
    inv = inventory();
    // A non-fatal check, because gtest's ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_NE(inv, nullptr);
  }
  // num comes before numtag here, while RequestSpawnItem and TargetReciveItem take numtag first:
  // add("ak", 1, 30) is one rifle with 30 in its magazine.
  ItemStack add(const std::string& key, int num = 1, int numtag = -1) {
    return inv->AddItemByItemData(item(key), num, numtag, -1);
  }
  // Finds a point by the name of its scene object; the first match wins and an unknown name gives
  // null.
  ItemSticker* point(const std::string& name) {
    for (auto& p : inv->itemStickers)
      if (p->object().name == name) return p.get();
    return nullptr;
  }
};

TEST(ItemText, ParallelListsOfAnyLengthReadSafely) {
  struct Case {
    const char* text;
    bool read;
    std::vector<ItemTextEntry> entries;
  };
  // A text needs at least four parts split by bars, for id, num, numtag and shortcut; a fifth is
  // ignored. An empty id is dropped but still uses up its place, so in VK1,,VK2 with 1,2,3 the
  // second id takes 3. In the row with three ids the last part is one empty entry, so VK1 gets
  // shortcut 0 and the others -1. A number too large for an int becomes 0.
  const Case cases[] = {
      {"VK3,VK7,|1,5,|30,-1,|0,-1,", true, {{"VK3", 1, 30, 0}, {"VK7", 5, -1, -1}}},
      {"|||", true, {}},
      {"VK3,|1,|30,", false, {}},
      {"", false, {}},
      // Shorter lists: a missing num skips the stack (num 0), missing tags are -1; the empty entry
      // after a trailing comma is present and counts as 0.
      {"VK1,VK2,VK3,|4,|7,8,|", true, {{"VK1", 4, 7, 0}, {"VK2", 0, 8, -1}, {"VK3", 0, 0, -1}}},
      // Present but not a number counts as 0.
      {"VK1,|x,|1e3,|+2,", true, {{"VK1", 0, 0, 2}}},
      {"VK1,,VK2,|1,2,3,|-1,-1,-1,|-1,-1,-1,|extra", true, {{"VK1", 1, -1, -1}, {"VK2", 3, -1, -1}}},
      {"VK1,|99999999999,|0,|0,", true, {{"VK1", 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<ItemTextEntry> got;
    EXPECT_EQ(parseItemListText(c.text, got), c.read) << c.text;
    // Fatal, because the loop below indexes the expected entries by the parsed size.
    ASSERT_EQ(got.size(), c.entries.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.entries[i].id) << c.text;
      EXPECT_EQ(got[i].num, c.entries[i].num) << c.text;
      EXPECT_EQ(got[i].numtag, c.entries[i].numtag) << c.text;
      EXPECT_EQ(got[i].shortcut, c.entries[i].shortcut) << c.text;
    }
  }
}

TEST(ItemText, TheItemListRoundTripsAndMalformedTextsKeepTheStacks) {
  Inv m;
  CharacterInventory* inv = m.inv;
  inv->SetItemsFromText("VK3,VK7,|1,5,|30,-1,|0,-1,");
  ASSERT_EQ(inv->Items.size(), 2u);
  EXPECT_EQ(inv->Items[0]->Item->key, "m4");
  EXPECT_EQ(inv->Items[0]->NumTag, 30);
  EXPECT_EQ(inv->Items[0]->Shortcut, 0);
  EXPECT_EQ(inv->Items[1]->Num, 5);
  // The writer ends a list with a comma too, so the loaded text comes back character for
  // character.
  EXPECT_EQ(inv->GetItemDataText(), "VK3,VK7,|1,5,|30,-1,|0,-1,");

  // Three parts change nothing; unknown ids and a num of 0 are skipped.
  inv->SetItemsFromText("VK3,|1,|30,");
  EXPECT_EQ(inv->GetItemDataText(), "VK3,VK7,|1,5,|30,-1,|0,-1,");
  // The VK7 entry tops up the held stack, 5 + 3 = 8, instead of opening a third one.
  inv->AddItemFromText("VK7,VK99,VK6,|3,1,0,|-1,-1,-1,|4,4,4,");
  EXPECT_EQ(inv->GetItemDataText(), "VK3,VK7,|1,8,|30,-1,|0,-1,") << "stacked onto the held ammunition";
  // The text asks for shortcut 3, which AddItemFromText does not take over, while SetItemsFromText
  // above kept its 0.
  inv->AddItemFromText("VK2,|1,|12,|3,");
  EXPECT_EQ(inv->Items.back()->Shortcut, -1) << "added stacks carry no shortcut";
  // Four empty parts are a valid list of nothing, so this clears the stacks, unlike the three-part
  // text, which leaves them as they were.
  inv->SetItemsFromText("|||");
  EXPECT_TRUE(inv->Items.empty());
  EXPECT_EQ(inv->GetItemDataText(), "|||");
}

TEST(ItemText, TheEquipmentTextNamesWhatEachPointShows) {
  Inv m;
  // One entry per point in the order of the points, with -1 where nothing is shown.
  EXPECT_EQ(m.inv->GenStickerTextData(), "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,");
  m.add("helmet");
  m.add("ak", 1, 30);
  // PrimaryUse shows the held rifle, PrimaryGun0 hides its model while it is in the hands.
  EXPECT_EQ(m.inv->GenStickerTextData(), "2,-1,-1,-1,-1,-1,4,-1,-1,-1,");
  // The m4 goes into the hands, so the first entry becomes 3 and the ak on PrimaryGun0 shows again
  // as 2. The third entry, the m4's own point, stays -1 while its model is hidden.
  m.add("m4", 1, 30);
  EXPECT_EQ(m.inv->GenStickerTextData(), "3,2,-1,-1,-1,-1,4,-1,-1,-1,");
}

TEST(Inventory, TheSlotLimitRefusesNewStacksButNotMoreOfAHeldKind) {
  Inv m;
  CharacterInventory* inv = m.inv;
  // The limit counts stacks, not pieces: 30 ammo, 2 bandages and a helmet fill the three slots.
  inv->Limited = true;
  inv->LimitedSlot = 3;
  m.add("ammo", 30);
  m.add("bandage", 2);
  m.add("helmet");
  EXPECT_FALSE(inv->AddItemTest(m.item("pistol"), 1));
  EXPECT_EQ(inv->AddItemByItemData(m.item("pistol"), 1, -1, -1), nullptr);
  // With no slot free, ammo still fits because it joins the held stack, which ends at 30 + 30 =
  // 60.
  EXPECT_TRUE(inv->AddItemTest(m.item("ammo"), 30));
  m.add("ammo", 30);
  EXPECT_EQ(inv->Items.size(), 3u);
  EXPECT_EQ(inv->GetItemNum(m.item("ammo")), 60);
  // A num of 0 is refused even for a kind that would stack, and so is a null definition.
  EXPECT_FALSE(inv->AddItemTest(m.item("ammo"), 0));
  EXPECT_FALSE(inv->AddItemTest(nullptr, 1));
}

TEST(Inventory, AddingStacksStackableKindsAndGivesOneOfAnyOther) {
  Inv m;
  m.add("bandage", 5);
  m.add("bandage", 3);
  // The pistol does not stack, so asking for three gives a Num of 1, while the bandages above join
  // as 5 + 3 = 8.
  ItemStack pistol = m.add("pistol", 3);
  ASSERT_EQ(m.inv->Items.size(), 2u);
  EXPECT_EQ(m.inv->Items[0]->Num, 8);
  EXPECT_EQ(pistol->Num, 1);
  EXPECT_EQ(m.inv->GetItemNum(m.item("ak")), 0) << "a kind not held counts 0";
}

TEST(Inventory, RemovingMoreThanAStackHoldsEmptiesItAndADropSpawnsOnlyWhatWasThere) {
  Inv m;
  m.add("ammo", 25);
  // Asking for 40 of 25 succeeds and takes what there is; the second call fails because no stack
  // of the kind is left.
  EXPECT_TRUE(m.inv->RemoveItem(m.item("ammo"), 40));
  EXPECT_TRUE(m.inv->Items.empty());
  EXPECT_FALSE(m.inv->RemoveItem(m.item("ammo"), 1));

  m.add("ammo", 25);
  // The drop is cut to what the stack holds: 40 asked, 25 held, so the world item and the logged
  // line both carry 25.
  EXPECT_TRUE(m.inv->DropItem(m.item("ammo"), 40, -1));
  m.stepFrames(1);
  ASSERT_EQ(m.worldItems("ammo"), 1);
  for (ItemData* d : m.world().findObjectsOfType<ItemData>()) {
    if (d->key == "ammo") {
      EXPECT_EQ(d->Quantity.get(), 25);
    }
  }
  EXPECT_EQ(m.count("drop \"player\" ammo x25"), 1);
  EXPECT_FALSE(m.inv->DropItem(m.item("ammo"), 0, -1));
}

TEST(Inventory, ASecondRifleDropsTheSpareOrTheLastEquipped) {
  {
    // A spare that hangs nowhere goes first.
    Inv m;
    ItemStack first = m.add("ak", 1, 30);
    ItemStack second = m.add("m4", 1, 30);
    // This call adds without equipping, so the spare keeps EquipIndex -1 while the other two sit
    // on the rifle points.
    ItemStack spare = m.inv->AddItemByItemDataNoLimit(m.item("ak"), 1, 7, -1);
    ASSERT_EQ(spare->EquipIndex, -1);
    // The argument gives the equipment type, not the kind to drop: passing the m4 here drops the
    // spare ak.
    m.inv->DropItemBySameEquipType(m.item("m4"));
    EXPECT_EQ(m.inv->Items.size(), 2u);
    EXPECT_EQ(std::count(m.inv->Items.begin(), m.inv->Items.end(), spare), 0);
  }
  {
    // Both rifle points taken: the stack at which the count reaches two is dropped, the new
    // rifle is equipped in its place and taken into the hands.
    Inv m;
    ItemStack first = m.add("ak", 1, 30);
    ItemStack second = m.add("m4", 1, 30);
    EXPECT_EQ(first->EquipIndex, 1);
    EXPECT_EQ(second->EquipIndex, 2);
    // The call takes the id, a numtag of 12 and a num of 1. Counting the equipped rifles reaches
    // two at the m4, so that one goes into the world and the new ak takes over EquipIndex 2.
    m.inv->TargetReciveItem(m.item("ak")->ItemID, 12, 1);
    m.stepFrames(1);
    ASSERT_EQ(m.inv->Items.size(), 2u);
    EXPECT_EQ(m.inv->Items[0], first);
    EXPECT_EQ(m.inv->Items[1]->NumTag, 12);
    EXPECT_EQ(m.inv->Items[1]->EquipIndex, 2);
    EXPECT_EQ(m.worldItems("m4"), 1);
    EXPECT_EQ(m.inv->collectorAttachedTemp, m.inv->Items[1]);
  }
}

TEST(Equipping, APointOfTheTypeIsChosenFirstFreeThenLastAndNoneLeavesItAlone) {
  Inv m;
  // These adds leave all three stacks off the points, so the EquipItem calls below are what hangs
  // them.
  ItemStack a = m.inv->AddItemByItemDataNoLimit(m.item("ak"), 1, 30, -1);
  ItemStack b = m.inv->AddItemByItemDataNoLimit(m.item("m4"), 1, 30, -1);
  ItemStack c = m.inv->AddItemByItemDataNoLimit(m.item("ak"), 1, 30, -1);
  m.inv->EquipItem(a);
  EXPECT_EQ(a->EquipIndex, 1);
  m.inv->EquipItem(b);
  EXPECT_EQ(b->EquipIndex, 2);
  m.inv->EquipItem(c);
  EXPECT_EQ(c->EquipIndex, 2) << "no free point: the last of the type";
  EXPECT_EQ(b->EquipIndex, -1) << "what hung there is unhooked";
  EXPECT_EQ(m.point("PrimaryGun1")->itemCollector, c);
  // A single child shows that the m4's model is gone and not left beside the ak's.
  EXPECT_EQ(m.point("PrimaryGun1")->object().children().size(), 1u);

  ItemStack boots = m.inv->AddItemByItemDataNoLimit(m.item("boots"), 1, -1, -1);
  // UpdateCount marks a change of the inventory, so an equip that finds no matching point must not
  // raise it.
  int before = m.inv->UpdateCount;
  m.inv->EquipItem(boots);
  EXPECT_EQ(boots->EquipIndex, -1);
  EXPECT_EQ(m.inv->UpdateCount.get(), before) << "no point of the type: nothing changes";
}

TEST(Equipping, AnAutoToggledRifleGoesIntoTheHandsWithItsMagazine) {
  Inv m;
  // Adding also equips the rifle and takes it into the hands, where its numtag of 17 becomes the
  // weapon's Ammo.
  ItemStack rifle = m.add("ak", 1, 17);
  auto* held = m.inv->FPSEquipment.get();
  ASSERT_NE(held, nullptr);
  auto* weapon = held->as<FPSWeaponEquipment>();
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->Ammo, 17);
  EXPECT_EQ(weapon->CollectorSlot, rifle);
  EXPECT_TRUE(rifle->InUse);
  EXPECT_FALSE(m.point("PrimaryGun0")->IsVisible) << "the back model of the stack in hand is hidden";
  EXPECT_EQ(m.point("PrimaryUse")->itemCollector, rifle);
  EXPECT_EQ(m.count("equip \"player\" ak"), 1);

  // A stack without a magazine count keeps the weapon's own; toggling again re-creates the model.
  ItemStack pistol = m.add("pistol", 1, -1);
  weapon = m.inv->FPSEquipment->as<FPSWeaponEquipment>();
  // The numtag of -1 leaves the weapon at its own 15. The pistol takes over the hands, so the
  // rifle's InUse clears and its back model shows again.
  EXPECT_EQ(weapon->Ammo, 15);
  EXPECT_FALSE(rifle->InUse);
  EXPECT_TRUE(m.point("PrimaryGun0")->IsVisible);
  m.inv->ToggleUseEquipped(pistol);
  EXPECT_EQ(m.inv->collectorAttachedTemp, pistol);
  // One child after toggling the same stack again means the old model was replaced, not doubled.
  EXPECT_EQ(m.point("FPSItemView")->object().children().size(), 1u);

  // Removing the held stack takes it out of the hands.
  EXPECT_TRUE(m.inv->RemoveItem(m.item("pistol"), 1));
  // The hands stay empty: the rifle on its point does not take the pistol's place.
  EXPECT_EQ(m.inv->FPSEquipment.get(), nullptr);
  EXPECT_TRUE(m.point("SecondaryGun")->IsEmpty());
}

TEST(Equipping, SwappingPointsTradesStacksOfOneTypeKeepsTheHeldOneHiddenAndRefusesAnyOther) {
  Inv m;
  ItemStack rifle = m.add("ak", 1, 30);  // on PrimaryGun0 and in the hands
  ItemSticker* first = m.point("PrimaryGun0");
  ItemSticker* second = m.point("PrimaryGun1");
  ASSERT_EQ(first->itemCollector, rifle);
  ASSERT_FALSE(first->IsVisible);
  // Onto the empty point: it moves, the first is left empty, the rifle stays in the hands, hidden.
  EXPECT_TRUE(m.inv->swapStickers(first, second));
  EXPECT_TRUE(first->IsEmpty());
  EXPECT_EQ(first->itemCollector, nullptr);
  EXPECT_EQ(second->itemCollector, rifle);
  EXPECT_EQ(rifle->EquipIndex, 2);
  EXPECT_FALSE(second->IsVisible);
  EXPECT_EQ(m.inv->collectorAttachedTemp, rifle);
  // Seven characters cover the first three entries, because ItemIndex has one digit here: 2,-1,-1.
  EXPECT_EQ(m.inv->GenStickerTextData().substr(0, 7), std::to_string(rifle->ItemIndex) + ",-1,-1")
      << "the hands; the first point empty; the second hides the rifle in the hands";
  EXPECT_EQ(m.inv->StickerTextData.get(), m.inv->GenStickerTextData()) << "sent on at once";

  ItemStack m4 = m.inv->AddItemByItemDataNoLimit(m.item("m4"), 1, 30, -1);
  // Hangs the m4 on the chosen point without taking it into the hands, so that the next swap has
  // two stacks to trade.
  m.inv->EquipItemToStickerByCollector(m4, first);
  // The ak returns to PrimaryGun0 and is still hidden as the one in the hands; the m4 moves to
  // PrimaryGun1 and is visible.
  EXPECT_TRUE(m.inv->swapStickers(second, first));
  EXPECT_EQ(first->itemCollector, rifle);
  EXPECT_EQ(second->itemCollector, m4);
  EXPECT_EQ(m4->EquipIndex, 2);
  EXPECT_TRUE(second->IsVisible);
  EXPECT_FALSE(first->IsVisible);

  // Head must hold something, so that the row starting from it tests the type mismatch and not an
  // empty source.
  m.add("helmet", 1, -1);
  std::string before = m.inv->GenStickerTextData();
  size_t stacks = m.inv->Items.size();
  // The rows cover two types that do not match, in both directions, a source with nothing on it,
  // and a point swapped with itself.
  struct Case {
    const char* from;
    const char* to;
  } refused[] = {{"PrimaryGun0", "Head"}, {"Head", "PrimaryGun0"}, {"Grenade", "PrimaryGun1"}, {"PrimaryGun0", "PrimaryGun0"}};
  for (const Case& c : refused) {
    EXPECT_FALSE(m.inv->swapStickers(m.point(c.from), m.point(c.to))) << c.from << " -> " << c.to;
    EXPECT_EQ(m.inv->GenStickerTextData(), before);
  }
  EXPECT_FALSE(m.inv->swapStickers(nullptr, first));
  EXPECT_EQ(m.inv->Items.size(), stacks) << "nothing dropped or copied";
}

TEST(Pickup, AWorldItemIsTakenOnceAndARefusedOneGoesBackIntoTheWorld) {
  Inv m;
  HumanCharacter* p = m.player();
  GameNetwork* gn = Valkor::of(m.world()).gameNetwork.get();
  SceneObject* o = gn->RequestSpawnItem(m.item("ammo"), 5, 30, p->transform().position(), quat::identity());
  m.stepFrames(1);
  auto* d = o->getComponent<ItemData>();
  // Both calls come before the next frame, so the second has to find the item already taken: the
  // count stays at 30 and one line is logged.
  d->Pickup(&p->object());
  d->Pickup(&p->object());
  EXPECT_EQ(m.inv->GetItemNum(m.item("ammo")), 30);
  EXPECT_EQ(m.count("pickup \"player\" ammo x30"), 1);
  m.stepFrames(1);
  EXPECT_EQ(m.worldItems("ammo"), 0);
  EXPECT_EQ(m.count("item ammo removed"), 1);

  // The nearest item within reach, through the interaction.
  gn->RequestSpawnItem(m.item("bandage"), -1, 5, p->transform().position() + vec3{1, 0, 0}, quat::identity());
  gn->RequestSpawnItem(m.item("helmet"), -1, 1, p->transform().position() + vec3{0, 0, 2}, quat::identity());
  gn->RequestSpawnItem(m.item("pistol"), -1, 1, p->transform().position() + vec3{20, 0, 0}, quat::identity());
  m.stepFrames(1);
  // One request takes one item, nearest first: the bandage at distance 1, then the helmet at 2.
  // The pistol at 20 is left.
  m.inv->requestPickup();
  EXPECT_EQ(m.inv->GetItemNum(m.item("bandage")), 5);
  m.inv->requestPickup();
  EXPECT_EQ(m.inv->GetItemNum(m.item("helmet")), 1);
  m.stepFrames(1);
  EXPECT_FALSE(m.inv->pickupNearest()) << "the pistol is out of reach";

  // A full inventory refuses the pistol: it is dropped again where the character stands.
  m.inv->Limited = true;
  // The limit is set to the number of stacks now held, so no slot is free.
  m.inv->LimitedSlot = static_cast<int>(m.inv->Items.size());
  m.inv->TargetReciveItem(m.item("pistol")->ItemID, 9, 1);
  m.stepFrames(1);
  // Two pistols lie in the world: the one out of reach and the one just refused.
  EXPECT_EQ(m.worldItems("pistol"), 2);
  EXPECT_EQ(m.inv->GetItemNum(m.item("pistol")), 0);
}

TEST(Inventory, ARespawnedPlayerStartsOverWithItsStarterItems) {
  Inv m;
  m.inv->StarterItems = {{m.item("fists"), 1}, {m.item("bandage"), 2}};
  m.add("ak", 1, 30);
  m.add("ammo", 60);
  HumanCharacter* p = m.player();
  // With HP at 0, the frame that follows lets the death be handled before the respawn is asked
  // for.
  p->HP = 0;
  m.stepFrames(1);
  p->ReSpawn(0);
  m.stepFrames(1);
  ASSERT_EQ(m.inv->Items.size(), 2u);
  EXPECT_EQ(m.inv->Items[0]->Item->key, "fists");
  EXPECT_EQ(m.inv->GetItemNum(m.item("bandage")), 2);
  EXPECT_EQ(m.inv->GetItemNum(m.item("ak")), 0);
  EXPECT_TRUE(m.point("PrimaryGun0")->IsEmpty()) << "the rifle went with the stacks";
  EXPECT_EQ(m.inv->collectorAttachedTemp, m.inv->Items[0]) << "the fists are in the hands";
}

}  // namespace
}  // namespace valkor
