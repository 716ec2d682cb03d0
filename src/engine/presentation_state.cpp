#include "engine/immediate_ui.h"
#include "engine/input.h"
#include "engine/lighting.h"
#include "engine/world.h"

#include <algorithm>
#include <cmath>

namespace valkor {

RenderSettings& renderSettings(World& w) { return w.state<RenderSettings>(); }

void ImmediateUi::label(World& w, GuiLabel l) {
  if (frame_ != w.time().frameCount) {
    frame_ = w.time().frameCount;
    labels_.clear();
  }
  l.depth = depth;
  labels_.push_back(std::move(l));
}

const std::vector<GuiLabel>& ImmediateUi::drawn(const World& w) const {
  static const std::vector<GuiLabel> none;
  return frame_ == w.time().frameCount ? labels_ : none;
}

ImmediateUi& gui(World& w) { return w.state<ImmediateUi>(); }

float Input::axis(std::string_view name) const {
  for (auto& [n, v] : axes)
    if (n == name) return std::isfinite(v) ? v : 0.f;
  return 0;
}

void Input::setAxis(std::string_view name, float value) {
  for (auto& [n, v] : axes)
    if (n == name) {
      v = value;
      return;
    }
  axes.emplace_back(std::string(name), value);
}

bool Input::button(std::string_view name) const {
  return std::find(heldButtons.begin(), heldButtons.end(), name) != heldButtons.end();
}

void Input::setButton(std::string_view name, bool held) {
  auto it = std::find(heldButtons.begin(), heldButtons.end(), name);
  if (held && it == heldButtons.end()) heldButtons.emplace_back(name);
  if (!held && it != heldButtons.end()) heldButtons.erase(it);
}

Input& input(World& w) { return w.state<Input>(); }

}  // namespace valkor
