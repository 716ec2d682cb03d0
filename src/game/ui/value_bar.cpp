#include "game/ui/value_bar.h"

#include <cmath>

#include <fmt/format.h>

namespace valkor {

float ValueBar::fraction() const {
  if (!(ValueMax > 0) || !std::isfinite(Value)) return -1;
  float f = Value / ValueMax;
  return f < 0 ? 0 : (f > 1 ? 1 : f);
}

void ValueBar::onFrame() {
  if (Bar && BarBG && ValueMax > 0 && std::isfinite(Value)) {
    float width = BarBG->size().x / ValueMax * Value;
    // The width follows the filled rectangle's own anchors: what its anchors already span is
    // part of its size.
    Bar->sizeDelta.x += width - Bar->size().x;
  }
  if (ValueText) ValueText->setText(CustomText.empty() ? fmt::format("{:g}", Value) : CustomText);
}

}  // namespace valkor
