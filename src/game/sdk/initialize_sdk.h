#pragma once
// The loading screen, the first screen of the game: it tells the plug-in the game is loading,
// has the channel configuration fetched, and shows the compliance text and the logo while the
// plug-in finishes its start-up. The menu follows the bridge's start-up handshake, not this
// screen. Closing the screen (its component disabled or destroyed) tells the plug-in once.
//
// Timeline: "loading compliance <text>" when the compliance text changes, "loading logo <w>x<h>"
// when the logo is shown.

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

class InitializeSDK : public Component {
  VALKOR_COMPONENT(InitializeSDK, Component)

 public:
  Ref<Text> text;  // the compliance text
  Ref<Image> logo;
  Ref<SceneObject> Notice, Loading;

  void onStart() override;
  void onFrame() override;
  void onDisable() override;

 private:
  Routine loadNextFrame();
  void LoadingStep();
  bool loaded_ = false;
  bool closed_ = false;
  bool logoShown_ = false;
};

}  // namespace valkor
