#pragma once
// The playable levels: each a scene with its own match controller. The home screen picks one by
// mode and difficulty (0-5), the other modes come after them; the network game service hosts the
// level at an index.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

enum class LevelType { BattleRoyale = 0, Sandbox = 1, Custom = 2 };

struct LevelPreset {
  std::string LevelName;
  std::string Detail;
  std::string SceneName;
  Ref<SceneObject> GamePlayObject;  // the match controller template of this level
  float MinimapSize = 1000;
  LevelType Type = LevelType::BattleRoyale;
};

class LevelManager : public Component {
  VALKOR_COMPONENT(LevelManager, Component)

 public:
  std::vector<LevelPreset> LevelPresets;
  std::string currentLevel;

  void onCreate() override;
  void onDestroy() override;

  // The preset at `index`, null outside the list.
  const LevelPreset* GetLevel(int index) const;
  const LevelPreset* GetCurrentLevel() const;
  bool isSceneCurrentlyLoaded(const std::string& sceneName_no_extention) const;

 private:
  int sceneSub_ = 0;
};

}  // namespace valkor
