#pragma once
// The supply bags: entries of the supply choice panel and of the bag carousel (GetADWeapon), of the
// ammunition offer (GetADWeaponBullet) and the revive bonus (GetADWeaponRelive). One bag table
// serves all three: which elements of `items` a bag id gives, which taken-flag it sets, and whether
// the carousel drops it. The three differ only in how the bag is paid and what follows the grants.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/items/item_data.h"

namespace valkor {

// The bag table. A bag id outside 0..5 gives nothing.
struct BagRow {
  std::vector<int> elements;  // element numbers of `items`, in grant order
  int flag = 0;               // 1..4: isGetAk, M4, sniper, item4; 0: none
  bool carousel = false;      // ChangePackage::GetWeapon(id) after the grants
};
BagRow bagRow(int id);

// Gives `item` to the local player's living character as a pickup ("grant <key> x<n>" on the
// timeline); false, giving nothing, without one or without an item.
bool grantToPlayer(World& w, ItemData* item);
// Pushes the local player's inventory to every client, when there is a living character.
void pushPlayerInventory(World& w);

// What one coin bag costs (0 for a bag paid otherwise).
int bagPrice(int id);

class GetADWeaponBase : public Component {
  VALKOR_COMPONENT(GetADWeaponBase, Component)

 public:
  std::vector<Ref<ItemData>> items;
  int id = 0;
  Ref<SceneObject> btnSelect;
  Ref<SceneObject> select;

  // Gives the bag to the local player's character: the table's elements (an element past the end,
  // or unset, is an empty slot and skipped), its flag, the carousel, the class's after-steps, the
  // dialog and the inventory push. Without a living character only the flag, the carousel and the
  // after-steps run.
  void GetBag();

 protected:
  virtual void afterGrants() {}
};

class GetADWeapon : public GetADWeaponBase {
  VALKOR_COMPONENT(GetADWeapon, GetADWeaponBase)

 public:
  // Bags 1..4: the taken mark, the button and the entry follow the bag's flag; then the supply
  // panel's width is refreshed.
  void Init();
  // Coins for bags 0 and 5, the rewarded placement "61".."64" for bags 1..4.
  void Select();

  void onEnable() override { Init(); }

 protected:
  void afterGrants() override;
};

class GetADWeaponBullet : public GetADWeaponBase {
  VALKOR_COMPONENT(GetADWeaponBullet, GetADWeaponBase)

 public:
  // The rewarded placement "77".
  void Select();

 protected:
  void afterGrants() override;
};

class GetADWeaponRelive : public GetADWeaponBase {
  VALKOR_COMPONENT(GetADWeaponRelive, GetADWeaponBase)

 public:
  // Granted without payment by the revive ("relive bag <id>" on the timeline, then the bag).
  void Select();
};

}  // namespace valkor
