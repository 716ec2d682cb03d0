#pragma once
// Shows the screen size: "width:<w>,height:<h>" in its text, every frame.

#include "engine/engine.h"
#include "engine/ui_text.h"

namespace valkor {

class ScreenDataTest : public Component {
  VALKOR_COMPONENT(ScreenDataTest, Component)

 public:
  Ref<Text> text;

  void onFrame() override;
};

}  // namespace valkor
