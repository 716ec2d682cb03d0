#pragma once
// The random loot a character without a player id (a bot) or an animal leaves when it dies:
// two items of its loot table, dropped onto the ground around it.

#include <vector>

#include "engine/engine.h"

namespace valkor {

class ItemData;

// Whether a loot draw of r (an integer 0..99) drops at a chance of dropRate: r >= (1 - dropRate)
// × 99 as floating-point numbers, so 1 always drops and 0 still drops at 99.
inline bool lootDraws(int r, float dropRate) { return static_cast<float>(r) >= (1 - dropRate) * 99; }

class ItemDropAfterDead : public Component {
  VALKOR_COMPONENT(ItemDropAfterDead, Component)

 public:
  float DropRate = 1;  // the drop chance, 0 to 1
  std::vector<Ref<ItemData>> Item;  // the loot table: the first five entries are the first item's pool
  std::vector<int> DropNum;         // the quantity of each entry; a missing one counts as 1
  vec3 Offset{};

  // Server.
  void DropItem();
};

}  // namespace valkor
