/*
 * Looks up level presets by index or by scene, and shows or hides the preloader around scene
 * loads. Each scene-loaded notice updates currentLevel and hides the preloader. A list entry's
 * selector fills its widgets from a preset and passes its index to the menu, which stores the
 * choice for hosting.
 */
#include "game/netgame/level_manager.h"

#include "game/core/game_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/netgame/main_menu_manager.h"

namespace valkor {

const LevelPreset* LevelManager::GetLevel(int index) const {
  // The negative test comes first because the index is turned into an unsigned one below.
  if (index < 0 || index >= static_cast<int>(LevelPresets.size())) return nullptr;
  return &LevelPresets[static_cast<size_t>(index)];
}

const LevelPreset* LevelManager::GetCurrentLevel() const {
  // While a scene is being built its objects already ask for their level; the scene-loaded notice
  // that moves currentLevel comes after them.
  const std::string& scene = world().activeScene().empty() ? currentLevel : world().activeScene();
  // If several presets share a scene, the first in the list wins.
  for (const LevelPreset& p : LevelPresets)
    if (p.SceneName == scene) return &p;
  return nullptr;
}

bool LevelManager::isSceneCurrentlyLoaded(const std::string& sceneName_no_extention) const {
  return world().activeScene() == sceneName_no_extention;
}

void LevelManager::OnGameIsBegin() {
  if (SceneObject* p = Preloader.get()) p->setActive(true);
}

void LevelManager::OnGameplay() {
  if (SceneObject* p = Preloader.get()) p->setActive(false);
}

void LevelManager::onCreate() {
  world().dontDestroyOnLoad(&object());
  Valkor::of(world()).levelManager = this;
  // The scene this object was created in may load without a notice reaching it, so the name is
  // seeded here.
  if (currentLevel.empty()) currentLevel = world().activeScene();
}

void LevelManager::onEnable() {
  loadSub_ = world().subscribeSceneLoaded([this](const std::string& s) { onSceneLoaded(s); });
}

// The subscription captures this component, so it must not outlive the enabled state.
void LevelManager::onDisable() { world().unsubscribeSceneLoaded(loadSub_); }

void LevelManager::onSceneLoaded(const std::string& scene) {
  currentLevel = scene;
  OnGameplay();
  timeline(world(), "scene", quote(scene) + " loaded");
}

void LevelManager::onFrame() {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  // Repeated each frame, so a preloader switched on during play is hidden again.
  if (gm && gm->IsPlaying) OnGameplay();
}

void GUILevelPresetSelector::onStart() {
  if (!Level) return;
  if (Icon && !Level->Icon.empty()) Icon->sprite = Level->Icon;
  if (Name) Name->setText(Level->LevelName);
  if (Detail) Detail->setText(Level->Detail);
}

void GUILevelPresetSelector::Select() {
  MainMenuManager* menu = MainMenuManager::menu(world());
  if (!menu || !Level) return;
  // The choice is stored before the panel changes, so the previous panel already finds the new
  // SceneStart.
  menu->LevelSelected(Index);
  menu->OpenPreviousPanel();
}

}  // namespace valkor
