#include "game/netgame/level_manager.h"

#include "game/core/game_manager.h"
#include "game/core/valkor.h"

namespace valkor {

void LevelManager::onCreate() {
  world().dontDestroyOnLoad(&object());
  Valkor::of(world()).levelManager = this;
  if (currentLevel.empty()) currentLevel = world().activeScene();
  sceneSub_ = world().subscribeSceneLoaded([this](const std::string& scene) {
    currentLevel = scene;
    if (SceneObject* p = Preloader.get()) p->setActive(false);
  });
}

void LevelManager::onDestroy() { world().unsubscribeSceneLoaded(sceneSub_); }

void LevelManager::onFrame() {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (gm && gm->IsPlaying)
    if (SceneObject* p = Preloader.get()) p->setActive(false);
}

const LevelPreset* LevelManager::GetLevel(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= LevelPresets.size()) return nullptr;
  return &LevelPresets[static_cast<size_t>(index)];
}

const LevelPreset* LevelManager::GetCurrentLevel() const {
  // While a scene is being built its objects already ask for their level; the scene-loaded notice
  // that moves currentLevel comes after them.
  const std::string& scene = world().activeScene().empty() ? currentLevel : world().activeScene();
  for (const LevelPreset& p : LevelPresets)
    if (p.SceneName == scene) return &p;
  return nullptr;
}

bool LevelManager::isSceneCurrentlyLoaded(const std::string& sceneName_no_extention) const {
  return world().activeScene() == sceneName_no_extention;
}

}  // namespace valkor
