#pragma once
// Text in the world that faces the camera and vanishes beyond Distance (the floating name tags).
// The camera rendering the view reports its position in RenderingCamera; with none rendering the
// text is left as it is.

#include <string>

#include "engine/ui_text.h"
#include "engine/world.h"

namespace valkor {

// The camera that renders this world's view, as the camera rig sets it each frame.
struct RenderingCamera {
  bool rendering = false;
  vec3 position{};
  static RenderingCamera& of(World& w) { return w.state<RenderingCamera>(); }
};

class Text3D : public Component {
  VALKOR_COMPONENT(Text3D, Component)

 public:
  Ref<Text> text;  // its own text when not set
  float Distance = 3000;

  void SetText(const std::string& texts);

  void onCreate() override;
  void onLateFrame() override;
};

}  // namespace valkor
