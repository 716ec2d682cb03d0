#pragma once
// A bot's timed item deliveries: the first set some 36 to 60 seconds after the bot starts, the
// next ones after each set's own delay. The bot starts to fight with the first set that arrives.

#include <vector>

#include "engine/engine.h"

namespace valkor {

class CharacterSystem;
class AICharacterShooterNav;
class ItemData;

struct ItemSet {
  std::vector<Ref<ItemData>> Items;
  bool RandomEquipOne = true;  // one item chosen at random instead of all of them
  float NextTime = 60;         // base delay before the next delivery
};

class AIItemStarter : public Component {
  VALKOR_COMPONENT(AIItemStarter, Component)

 public:
  Ref<CharacterSystem> character;
  Ref<AICharacterShooterNav> ai;
  std::vector<ItemSet> ItemSets;
  float TimeWait = 60;
  float timeTmp = 0;
  int CurrentSet = 0;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  // Server: delivers the set at `index`; false when the character or its inventory is missing.
  bool deliver(int index);
};

}  // namespace valkor
