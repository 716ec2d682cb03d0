// The item manager: ids from the list order and the suffix, look-ups by id, name and index.

#include <gtest/gtest.h>

#include "game/core/valkor.h"
#include "game/items/item_data.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Builds a manager over three definitions, two of which share a name, and reads the assigned
// values back through its look-ups. An id is the suffix text followed by the position in the list,
// so assignIds has to run again when the list or the suffix changes.
TEST(ItemManager, IdsFollowTheListAndLookUpsTakeTheFirstMatch) {
  test::TestWorld w;
  std::vector<Ref<ItemData>> defs;
  for (const char* name : {"Rifle", "Ammo", "Rifle"}) {
    auto* d = w->createTemplate(std::string("Item.") + name)->addComponent<ItemData>();
    d->ItemName = name;
    defs.emplace_back(d);
  }
  auto* fps = w->createTemplate("Item.Rifle.FPS")->addComponent<FPSWeaponEquipment>();
  fps->UsingType = 3;
  auto* equip = w->createTemplate("Item.Rifle.Equip")->addComponent<ItemEquipment>();
  defs[0]->ItemFPS = fps;
  defs[0]->ItemEquip = equip;
  SceneObject* o = w->createObject("ItemManager");
  auto* m = o->addComponent<ItemManager>();
  // The list is filled after the component was added, so the ids are assigned by an explicit call.
  m->ItemsList = defs;
  m->assignIds();
  EXPECT_EQ(defs[2]->ItemID, "VK2");
  EXPECT_EQ(defs[2]->ItemIndex, 2);
  EXPECT_EQ(m->GetIndexByID("VK2"), 2);
  // Three definitions end at VK2, so VK3 is the first id that misses. A missed index is -1, and
  // GetItem gives null one step outside either end.
  EXPECT_EQ(m->GetIndexByID("VK3"), -1);
  EXPECT_EQ(m->GetItemDataByName("Rifle"), defs[0].get()) << "the earlier of two namesakes";
  EXPECT_EQ(m->GetIndexByName("Nothing"), -1);
  EXPECT_EQ(m->GetItem(-1), nullptr);
  EXPECT_EQ(m->GetItem(3), nullptr);
  EXPECT_EQ(m->GetFPSitem(0), fps);
  EXPECT_EQ(fps->ItemID, "VK0");
  // The ammunition was given no ItemFPS, so a valid index can still give null.
  EXPECT_EQ(m->GetFPSitem(1), nullptr);
  EXPECT_EQ(equip->UsingType, 3) << "the equipment model takes the weapon's attack type";
  EXPECT_EQ(m->CloneItemData(defs[1].get()), defs[1].get()) << "the definition itself";
  EXPECT_EQ(m->GetItemIndexByItemData(nullptr), -1);
  m->Suffix = "XY";
  m->assignIds();
  EXPECT_EQ(defs[1]->ItemID, "XY1");
  EXPECT_EQ(Valkor::of(w.world()).itemManager.get(), m) << "registered when it wakes";
}

}  // namespace
}  // namespace valkor
