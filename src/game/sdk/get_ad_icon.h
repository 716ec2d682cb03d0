#pragma once
// The native icon advertisement (placement "155"): asks for its picture when it starts, refreshes
// it every `adicontimer` seconds of game time when the plug-in enabled refreshing at start-up (the
// timer stands still while the game is paused), draws it and reports clicks back to the plug-in.
//
// A picture that is empty, larger than 4096 x 4096 or does not decode hides the widget and refuses
// clicks, as an empty one does. `adRPB` is a percentage; text that is not a whole number counts 0.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/texture.h"
#include "engine/ui_rect.h"

namespace valkor {

class GetADIcon : public Component {
  VALKOR_COMPONENT(GetADIcon, Component)

 public:
  static constexpr const char* kPlacement = "155";

  Ref<Image> _image_only;  // the picture
  Ref<SceneObject> normal, logo, fullScreen;
  int RPB = 0;
  bool isCanClick = false;
  float time = 0;  // game seconds since the last refresh

  // The image handler given to the bridge (SendGetImageID).
  void ShowImage(const std::vector<uint8_t>& bytes, const std::string& adRPB);
  // The widget's click handler.
  void BtnClick();

  void onStart() override;
  void onFrame() override;

 private:
  void requestPicture();
  void hideAll();
  Routine showPicture(std::shared_ptr<const Texture> texture);
};

// "adRPB" as a percentage: a whole decimal number, anything else 0.
int parseRPB(const std::string& text);

}  // namespace valkor
