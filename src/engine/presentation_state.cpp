#include "engine/immediate_ui.h"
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


}  // namespace valkor
