#pragma once
// The roster of characters a player can play, the saved characters of the profile and the one
// chosen.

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

// One saved character: the player's name, the key its records are stored under, and the index of
// its model among the character templates (clamped when applied, so any stored number is safe).
struct CharacterData {
  std::string PlayerName;
  std::string CharacterKey;
  int CharacterIndex = 0;
  bool operator==(const CharacterData&) const = default;
};

class CharacterManager : public Component {
  VALKOR_COMPONENT(CharacterManager, Component)

 public:
  std::vector<CharacterPreset> CharacterPresets;
  int CharacterIndex = 0;  // the template spawned as the player's character
  // The saved characters as last loaded, and the one chosen (empty key: none yet).
  std::vector<CharacterData> Characters;
  CharacterData SelectedCharacter;
};

}  // namespace valkor
