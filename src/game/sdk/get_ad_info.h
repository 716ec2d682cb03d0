#pragma once
// A panel carrying a native placement id; with id "113" it is the loading panel that starts the
// server game of the network service (GameNetwork::StartServerGame) 2 s after it is shown.

#include <string>

#include "engine/engine.h"

namespace valkor {

class GetADInfo : public Component {
  VALKOR_COMPONENT(GetADInfo, Component)

 public:
  std::string id;
  Ref<SceneObject> _image_only, _image_icon, _ADsTitle, _ADsMessage;
  Ref<SceneObject> normal, logo, fullScreen;
  int RPB = 0;
  bool isCanClick = false;

  void onEnable() override;
  void StartServerGame();
};

}  // namespace valkor
