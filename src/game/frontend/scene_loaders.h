#pragma once
// Scene loaders of the menus: NextScene loads the scene its setting names, LoadTest the menu.

#include <string>

#include "engine/engine.h"

namespace valkor {

class NextScene : public Component {
  VALKOR_COMPONENT(NextScene, Component)

 public:
  std::string SceneName = "mainmenu";
  void onStart() override;
};

class LoadTest : public Component {
  VALKOR_COMPONENT(LoadTest, Component)

 public:
  void onStart() override;
};

}  // namespace valkor
