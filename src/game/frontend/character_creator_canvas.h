#pragma once
// The saved characters of the profile and the screen that creates and chooses them.
//
// Records: "CHARACTERS" holds the character keys joined by ","; per key, "CHARACTER_" + key holds
// the player's name and "CharacterIndex_" + key the model index. A key is the player's name, or
// the name followed by "|" and a number when that name is already saved; names holding "," or "|"
// (or control characters) are refused, so a key never breaks the list. Every change of these
// records is one transaction of the store: a failure leaves the saved characters as they were.
//
// The profile always holds a character: loading an empty list creates "Becky" at once (or, when
// the profile already holds an allowed "user_name", a character of that name).

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_controls.h"
#include "engine/ui_text.h"
#include "game/frontend/character_manager.h"
#include "platform/prefs.h"

namespace valkor {

// The name of the character created when the profile holds none.
inline constexpr std::string_view kDefaultCharacterName = "Becky";

// The saved characters in list order; an empty or repeated key in the list is skipped.
std::vector<CharacterData> loadSavedCharacters(Prefs& p);
// Whether a typed name may be saved: not empty, no ",", "|" or control character, and nothing the
// world's word filter finds in it.
bool characterNameAllowed(World& w, std::string_view name);
// The player's name as the menu shows it: the selected saved character's; without one, the stored
// "user_name", or "Becky" when none is stored.
std::string selectedCharacterName(World& w);

class CharacterCreatorCanvas : public Component {
  VALKOR_COMPONENT(CharacterCreatorCanvas, Component)

 public:
  Ref<InputField> nameInput;     // the name field of the creation screen
  Ref<SceneObject> errorTip;     // shown when a name is refused or cannot be stored
  Ref<SceneObject> previewPoint; // where the selected character's preview stands
  Ref<SceneObject> preview;      // the preview placed by the last load
  Ref<SceneObject> badgesParent; // where the saved-character badges are listed; none when unset

  // The world's creation component (the first one), or null.
  static CharacterCreatorCanvas* Instance(World& w);

  // Creates a character from the name field: a refused name shows the error tip and stores
  // nothing; otherwise the character and "user_name" are stored, the framework's saved player
  // data is cleared, the list is reloaded and the menu's "Home" opens.
  void CreateCharacter();
  // The same for a given name; false when nothing was stored.
  bool CreateCharacter(std::string_view name);
  // Writes the model index into the selected saved character and reloads the list.
  void ChangeCharacter(int index);
  // Removes the saved character at `index` of the list and reloads it.
  void RemoveCharacter(int index);
  // Makes `c` the selected character (the preview and the bridge's player name follow).
  void SelectCharacter(const CharacterData& c);
  // Applies the selected character to the match about to start: its clamped model index selects
  // the template spawned as the player, its name and key become the user name and character key.
  void SetCharacter();
  // Restarts the loading of the saved characters.
  void LoadCharacters();

  void onStart() override;

 private:
  Routine loadRoutine();
  void applyLoaded();
  void placePreview();
  bool save(std::string_view name, bool asUserChoice);
  void showError(bool on);
  RoutineId loading_;
};

// One saved character in the framework's list, at position Index.
class CharacterBadge : public Component {
  VALKOR_COMPONENT(CharacterBadge, Component)

 public:
  CharacterData Character;
  int Index = 0;
  Ref<Text> Name;

  void Delete();
  void PlayThisCharacter();
};

// Reloads the saved characters each time it is shown.
class CharactersBadgesRefresher : public Component {
  VALKOR_COMPONENT(CharactersBadgesRefresher, Component)

 public:
  void onEnable() override;
};

}  // namespace valkor
