#pragma once
// The playable levels and the scene loads between them. A level is a scene with its own match
// controller; the menu hosts one by its index in `LevelPresets`.

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

enum class LevelType : int32_t { BattleRoyale = 0, Sandbox = 1, Custom = 2 };

struct LevelPreset {
  std::string LevelName;
  std::string Detail;
  std::string SceneName;  // without extension
  std::string Icon;
  Ref<SceneObject> GamePlayObject;  // the match controller template of this level
  std::string Minimap;
  float MinimapSize = 1000;
  LevelType Type = LevelType::BattleRoyale;
};

class LevelManager : public Component {
  VALKOR_COMPONENT(LevelManager, Component)

 public:
  std::vector<LevelPreset> LevelPresets;
  Ref<SceneObject> Preloader;
  std::string currentLevel;

  // The preset at `index`, or none outside the list.
  const LevelPreset* GetLevel(int index) const;
  // The preset whose scene is the last one loaded, or none.
  const LevelPreset* GetCurrentLevel() const;
  bool isSceneCurrentlyLoaded(const std::string& sceneName_no_extention) const;
  void OnGameIsBegin();
  void OnGameplay();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  void onSceneLoaded(const std::string& scene);
  int loadSub_ = 0;
};

// One selectable level of a menu list.
class GUILevelPresetSelector : public Component {
  VALKOR_COMPONENT(GUILevelPresetSelector, Component)

 public:
  std::optional<LevelPreset> Level;
  Ref<Image> Icon;
  Ref<Text> Name;
  Ref<Text> Detail;
  int Index = 0;

  // Chooses this level on the menu and returns the menu to its previous panel.
  void Select();
  void onStart() override;
};

}  // namespace valkor
