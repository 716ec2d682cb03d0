#pragma once
// An item definition or a world item. On a definition (a template listed by the item manager) it
// describes a kind; on a spawned copy it is a stack lying in the level, a networked object that a
// character picks up. A world item takes no per-frame hook: it costs nothing until it changes.

#include <string>

#include "net/network_manager.h"

namespace valkor {

class FPSItemEquipment;
class ItemEquipment;

class ItemData : public NetComponent {
  VALKOR_NET_COMPONENT(ItemData, NetComponent)

 public:
  std::string ImageSprite;
  std::string ItemName;
  std::string Description;
  int Price = 0;
  bool Stack = false;  // items of this kind join one inventory stack
  bool UniqueItem = false;
  bool HideOnUse = false;
  Ref<FPSItemEquipment> ItemFPS;  // the model held in the first-person view, if any
  Ref<ItemEquipment> ItemEquip;   // the model shown on other copies, if any
  Synced<int> Quantity{this, 0};
  Synced<int> NumTag{this, -1};
  std::string SoundPickup;
  std::string ItemID;  // assigned by the item manager
  int ItemIndex = -1;  // assigned by the item manager
  bool SavePreviousUse = false;
  // The stable key data files and timeline lines name the kind by; ids follow list order.
  std::string key;

  static void describeNet(NetOps<ItemData>& n);
  static void describe(Ops<ItemData>& ops);

  // Server: the stack a world item spawned on request holds.
  void SetupDrop(int numtag, int num);
  // Server: hands the item to the character ("PickupItemCallback" on its object) and removes the
  // world item. A world item is taken once: a second pickup, even in the same frame, does nothing.
  virtual void Pickup(Ref<SceneObject> character);
  // The look ray's text for this item.
  std::string GetInfo() const;
  void RemoveItem();
  bool taken() const { return taken_; }
  // The name timeline lines use: the key, or the item name for a kind without one.
  const std::string& timelineKey() const { return key.empty() ? ItemName : key; }

  void onStart() override;
  void onDestroy() override;

 protected:
  bool takeOnce();

 private:
  void onGetInfo() { (void)GetInfo(); }
  void onNetworkDestroy();
  bool taken_ = false;
  bool announced_ = false;
  int indexSlot_ = -1;  // in the world's item index
};

}  // namespace valkor
