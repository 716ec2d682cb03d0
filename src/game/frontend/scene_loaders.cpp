/*
 * Requests a scene load as each component starts; an empty scene name loads nothing.
 */
#include "game/frontend/scene_loaders.h"

namespace valkor {

void NextScene::onStart() {
  if (!SceneName.empty()) world().loadScene(SceneName);
}

void LoadTest::onStart() { world().loadScene("mainmenu"); }

}  // namespace valkor
