#pragma once
// The loot a level starts with: world items lying near the obstacles, treasure boxes and
// breakables. The server places them when the level starts; clients receive them as spawns.

#include <vector>

#include "engine/engine.h"
#include "game/world/treasure_box.h"

namespace valkor {

class WorldLoot : public Component {
  VALKOR_COMPONENT(WorldLoot, Component)

 public:
  struct Item {
    Ref<ItemData> item;
    vec3 position{};
    int num = 1;
    int numTag = -1;
  };
  struct Box {
    vec3 position{};
    int hpMax = 50;
    float dropRate = 1;
    std::vector<Ref<ItemData>> items;
  };
  struct Breakable {
    vec3 position{};
    int hpMax = 30;
    std::vector<DropInstance> drops;
  };
  std::vector<Item> Items;
  std::vector<Box> Boxes;
  std::vector<Breakable> Breakables;
  Ref<SceneObject> BoxTemplate;
  Ref<SceneObject> BreakableTemplate;

  void onStart() override;
};

}  // namespace valkor
