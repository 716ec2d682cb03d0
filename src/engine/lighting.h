#pragma once
// Lights and the world's render settings as data (fog, ambient light, the sky material); a viewer
// may draw them later, tests read them.

#include <memory>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/graphic.h"

namespace valkor {

class World;

class Light : public Component {
  VALKOR_COMPONENT(Light, Component)

 public:
  Color color{};
  float intensity = 1;
};

struct RenderSettings {
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  Color ambientLight{0.2f, 0.2f, 0.2f, 1};
  std::shared_ptr<Material> skybox;  // none: the viewer's default sky
};
RenderSettings& renderSettings(World& w);

}  // namespace valkor
