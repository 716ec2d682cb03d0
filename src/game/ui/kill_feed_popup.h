#pragma once
// The HUD's popup that tells the local player of each of its own kills, for Duration seconds.

#include <string>

#include "engine/ui_text.h"

namespace valkor {

class KillFeedPopup : public Component {
  VALKOR_COMPONENT(KillFeedPopup, Component)

 public:
  Ref<SceneObject> Frame;
  Ref<Text> KillCount, KillDetail;
  float Duration = 3;
  float timeTmp = 0;

  // The names come escaped for rich text from the caller.
  void Kill(const std::string& victim, const std::string& killer, int killcount, const std::string& killtype);

  void onFrame() override;
};

}  // namespace valkor
