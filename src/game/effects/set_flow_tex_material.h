#pragma once
// A flowing light over an interface image: when it wakes, an image gets a material of its own
// from the shader "Hidden/AddFlowTex" and the sprite's place in its texture (for atlases); at
// start and every frame the flow's settings are written to the graphic's material. A graphic
// that is not an image keeps its material and the rates 1, 1, 0, 0.

#include <string>

#include "engine/engine.h"
#include "engine/graphic.h"

namespace valkor {

class SetFlowTexMaterial : public Component {
  VALKOR_COMPONENT(SetFlowTexMaterial, Component)

 public:
  static constexpr const char* kShader = "Hidden/AddFlowTex";

  float widthRate = 1, heightRate = 1, xOffsetRate = 0, yOffsetRate = 0;
  Ref<Graphic> maskableGraphic;
  std::string flowTex;
  Color tintCol{};
  float speed = 2;
  vec2 tiling{1, 1};
  float amScale = 0.05f;
  float width = 1;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

 private:
  void apply();
};

}  // namespace valkor
