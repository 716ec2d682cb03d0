#pragma once
// The playable levels: each a scene with its own match controller. The home screen picks one by
// mode and difficulty (0-5), the other modes come after them; the network game service hosts the
// level at an index. One manager lives for the whole run (a service); it follows scene loads and
// registers itself as Valkor.levelManager.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

enum class LevelType : uint8_t { BattleRoyale = 0, Sandbox = 1, Custom = 2 };

struct LevelPreset {
  std::string LevelName;
  std::string Detail;
  std::string SceneName;
  std::string Icon;
  Ref<SceneObject> GamePlayObject;  // the match controller template of this level
  std::string Minimap;              // the minimap picture
  float MinimapSize = 1000;         // world size the picture covers, along x and z
  LevelType Type = LevelType::BattleRoyale;
};

class LevelManager : public Component {
  VALKOR_COMPONENT(LevelManager, Component)

 public:
  std::vector<LevelPreset> LevelPresets;
  Ref<SceneObject> Preloader;
  std::string currentLevel;

  // The preset at `index`, or null outside the list.
  const LevelPreset* GetLevel(int index) const;
  // The first preset whose scene is currentLevel, or null.
  const LevelPreset* GetCurrentLevel() const;
  bool isSceneCurrentlyLoaded(const std::string& sceneName_no_extention) const;

  void onCreate() override;
  void onDestroy() override;
  void onFrame() override;

 private:
  int sceneSub_ = 0;
};

}  // namespace valkor
