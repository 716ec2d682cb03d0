#pragma once
// The "connecting" indicator: shows its loading picture and a text while a connection is being
// made, and says so when it takes longer than Timeout seconds.

#include "engine/engine.h"
#include "engine/ui_text.h"

namespace valkor {

class ConnectingEvent : public Component {
  VALKOR_COMPONENT(ConnectingEvent, Component)

 public:
  Ref<Text> TextInfo;
  float Timeout = 10;
  Ref<SceneObject> Preloading;
  float timeTemp = 0;
  bool conneted = false;

  void onEnable() override;
  void onFrame() override;
};

}  // namespace valkor
