#include "game/netgame/level_manager.h"

#include "game/core/game_manager.h"
#include "game/core/valkor.h"

namespace valkor {

void LevelManager::onCreate() {
  Valkor::of(world()).levelManager = this;
  if (currentLevel.empty()) currentLevel = world().activeScene();
}

void LevelManager::onEnable() {
  sceneSub_ = world().subscribeSceneLoaded([this](const std::string& scene) {
    currentLevel = scene;
    if (SceneObject* p = Preloader.get()) p->setActive(false);
  });
}

void LevelManager::onDisable() { world().unsubscribeSceneLoaded(sceneSub_); }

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
  for (const LevelPreset& p : LevelPresets)
    if (p.SceneName == currentLevel) return &p;
  return nullptr;
}

}  // namespace valkor
