/*
 * Eases an opacity toward a target each frame and paints the fade picture, then the loading
 * picture, over the whole canvas. Fade sets the start and the target, onFrame moves between them,
 * and onInterface only reads the result.
 */
#include "game/frontend/fade_component.h"

#include <cmath>

#include "engine/immediate_ui.h"
#include "engine/ui_rect.h"
#include "net/network_manager.h"

namespace valkor {

bool FadeComponent::clientLoading() {
  NetworkManager* net = NetworkManager::find(world());
  if (!net || !net->active()) return false;
  if (!net->connected()) return true;
  NetConnection* own = net->connection(net->localConnectionId());
  return own && !own->ready;
}

void FadeComponent::onStart() { target_ = Alpha; }

void FadeComponent::Fade(float start, float end, float delay) {
  Alpha = start;
  target_ = end;
  Delay = delay;
}

void FadeComponent::onFrame() {
  float t = Delay * static_cast<float>(world().time().deltaTime);
  if (!std::isfinite(t)) return;
  // Holding t to 0-1 keeps a long frame from overshooting: Delay 1 and a frame of 2 seconds give t
  // = 1, which lands exactly on the target.
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  Alpha += (target_ - Alpha) * t;
}

void FadeComponent::onInterface() {
  if (BG.empty()) return;
  ImmediateUi& ui = gui(world());
  const CanvasScreen& screen = canvasScreen(world());
  GuiRect full{0, 0, screen.width, screen.height};
  int depth = ui.depth;
  ui.depth = 1;
  if (Alpha > 0.01f) ui.texture(world(), full, BG, Color::white(Alpha));
  if (clientLoading() && !LoadingBG.empty()) ui.texture(world(), full, LoadingBG);
  ui.depth = depth;
}

}  // namespace valkor
