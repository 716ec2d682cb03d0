/*
 * Gives an interface image its own flow material at creation and works out which part of the
 * texture its sprite covers. The later apply calls write those rates and the public settings to
 * the material, so a changed setting shows on the next frame.
 */
#include "game/effects/set_flow_tex_material.h"

#include <fmt/format.h>

#include "engine/ui_rect.h"

namespace valkor {

void SetFlowTexMaterial::onCreate() {
  Graphic* g = getComponent<Graphic>();
  maskableGraphic = g;
  Image* image = g ? g->as<Image>() : nullptr;
  if (!image) return;
  image->material = std::make_shared<Material>(kShader);
  // A texture with a zero side would divide by zero, so the default rates stay. A sprite 64 wide
  // at x 128 in a texture 256 wide gives a width rate of 0.25 and an x offset of 0.5.
  if (const Sprite* s = image->picture.get(); s && s->texture && s->texture->width > 0 &&
                                              s->texture->height > 0) {
    const float W = static_cast<float>(s->texture->width), H = static_cast<float>(s->texture->height);
    widthRate = s->width / W;
    heightRate = s->height / H;
    xOffsetRate = s->x / W;
    yOffsetRate = s->y / H;
  }
  world().log().info(fmt::format(" widthRate{}, heightRate{}， xOffsetRate{}， yOffsetRate{}", widthRate,
                                 heightRate, xOffsetRate, yOffsetRate));
}

void SetFlowTexMaterial::onStart() { apply(); }
void SetFlowTexMaterial::onFrame() { apply(); }

void SetFlowTexMaterial::apply() {
  Graphic* g = maskableGraphic.get();
  Material* m = g ? g->material.get() : nullptr;
  if (!m) return;
  m->setTexture("_FlowTex", flowTex);
  m->setColor("_FlowlightColor", tintCol);
  m->setFloat("_MoveSpeed", speed);
  m->setVector("_Tiling", {tiling.x, tiling.y, 0, 0});
  m->setFloat("_AmScale", amScale);
  m->setFloat("_WidthRate", widthRate);
  m->setFloat("_HeightRate", heightRate);
  m->setFloat("_XOffset", xOffsetRate);
  m->setFloat("_YOffset", yOffsetRate);
  m->setFloat("_ClipSoftX", 10);
  m->setFloat("_ClipSoftY", 10);
  m->setFloat("_Width", width);
}

}  // namespace valkor
