#include "game/ui/text_3d.h"

#include "engine/scene_object.h"

namespace valkor {

void Text3D::onCreate() {
  if (!text) text = getComponent<Text>();
}

void Text3D::SetText(const std::string& texts) {
  if (Text* t = text.get()) t->setText(texts);
}

void Text3D::onLateFrame() {
  const RenderingCamera& cam = RenderingCamera::of(world());
  if (!cam.rendering) return;
  Transform& tr = transform();
  vec3 away = tr.position() - cam.position;
  if (away.magnitude() > Distance) {
    tr.localScale = {0, 0, 0};
    return;
  }
  tr.localScale = {1, 1, 1};
  // Its front faces away from the camera, so the text reads the right way round.
  if (away.magnitude() > 1e-6f) tr.setRotation(quat::lookRotation(away));
}

}  // namespace valkor
