/*
 * Smooths the frame time in onFrame and draws it as a label in onInterface. It uses unscaled time,
 * so pausing or slowing the game does not distort the reading.
 */
#include "game/effects/fps_display.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/immediate_ui.h"
#include "engine/ui_rect.h"

namespace valkor {

std::string FPSDisplay::format(float frameSeconds) {
  // The negated comparison also catches NaN. An empty string tells onInterface to draw nothing;
  // 0.02 gives "20.0 ms (50 fps)".
  if (!(frameSeconds > 0) || !std::isfinite(frameSeconds)) return {};
  return fmt::format("{:.1f} ms ({:.0f} fps)", frameSeconds * 1000, 1 / frameSeconds);
}

void FPSDisplay::onFrame() {
  deltaTime += (static_cast<float>(world().time().unscaledDeltaTime) - deltaTime) * 0.1f;
}

void FPSDisplay::onInterface() {
  std::string text = format(deltaTime);
  if (text.empty()) return;
  const CanvasScreen& screen = canvasScreen(world());
  // Two percent of the screen height, rounded down: 1080 gives 21.
  const int h = static_cast<int>(screen.height) * 2 / 100;
  GuiLabel l;
  l.width = screen.width;
  l.height = static_cast<float>(h);
  l.fontSize = h;
  l.color = {0, 0, 0.5f, 1};
  l.text = std::move(text);
  gui(world()).label(world(), std::move(l));
}

}  // namespace valkor
