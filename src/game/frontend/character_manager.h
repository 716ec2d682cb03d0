#pragma once
// The roster of characters a player can play, and the one chosen.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

struct CharacterPreset {
  Ref<SceneObject> CharacterPrefab;  // the character template
  std::string Icon;
  std::string Name;
  std::string Description;
};

class CharacterManager : public Component {
  VALKOR_COMPONENT(CharacterManager, Component)

 public:
  std::vector<CharacterPreset> CharacterPresets;
  int CharacterIndex = 0;
};

}  // namespace valkor
