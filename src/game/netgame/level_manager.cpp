#include "game/netgame/level_manager.h"

#include "game/core/valkor.h"

namespace valkor {

void LevelManager::onCreate() {
  world().dontDestroyOnLoad(&object());
  Valkor::of(world()).levelManager = this;
  sceneSub_ = world().subscribeSceneLoaded([this](const std::string& scene) { currentLevel = scene; });
}

void LevelManager::onDestroy() { world().unsubscribeSceneLoaded(sceneSub_); }

const LevelPreset* LevelManager::GetLevel(int index) const {
  if (index < 0 || index >= static_cast<int>(LevelPresets.size())) return nullptr;
  return &LevelPresets[static_cast<size_t>(index)];
}

const LevelPreset* LevelManager::GetCurrentLevel() const {
  for (const LevelPreset& l : LevelPresets)
    if (l.SceneName == currentLevel) return &l;
  return nullptr;
}

bool LevelManager::isSceneCurrentlyLoaded(const std::string& sceneName_no_extention) const {
  return world().activeScene() == sceneName_no_extention;
}

}  // namespace valkor
