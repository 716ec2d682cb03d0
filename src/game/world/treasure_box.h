#pragma once
// Destructible world objects that give loot when destroyed. Both are damageable networked objects
// with the wire state of the damage base; the server spawns the loot in their death step.

#include <vector>

#include "game/character/damage_manager.h"

namespace valkor {

class ItemData;

class TreasureBox : public DamageManager {
  VALKOR_NET_COMPONENT(TreasureBox, DamageManager)

 public:
  float DropRate = 1;  // chance (0..1) that the box drops something
  std::vector<Ref<ItemData>> Item;  // possible drops; one is chosen
  vec3 Offset{0, 0.1f, 0};

  void OnThisThingDead() override;
};

struct DropInstance {
  Ref<ItemData> Item;
  int Number = 1;
};

class BreakableObject : public DamageManager {
  VALKOR_NET_COMPONENT(BreakableObject, DamageManager)

 public:
  std::vector<DropInstance> Drops;

  void OnThisThingDead() override;
};

}  // namespace valkor
