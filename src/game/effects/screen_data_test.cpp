/*
 * Rewrites the text with the canvas screen's size each frame, fractions cut off; without a text it
 * does nothing.
 */
#include "game/effects/screen_data_test.h"

#include <fmt/format.h>

#include "engine/ui_rect.h"

namespace valkor {

void ScreenDataTest::onFrame() {
  Text* t = text.get();
  if (!t) return;
  const CanvasScreen& s = canvasScreen(world());
  t->setText(fmt::format("width:{},height:{}", static_cast<int>(s.width), static_cast<int>(s.height)));
}

}  // namespace valkor
