#pragma once
// A bar that shows a value against its maximum: the filled rectangle is as wide as the background
// times Value / ValueMax. A maximum of 0 or less leaves the bar as it is (nothing to divide by).

#include <string>

#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

class ValueBar : public Component {
  VALKOR_COMPONENT(ValueBar, Component)

 public:
  Ref<RectTransform> Bar, BarBG;
  float Value = 50;
  float ValueMax = 100;
  Ref<Text> ValueText;
  std::string CustomText;

  // Value / ValueMax clamped to 0..1, or -1 when the maximum is 0 or less.
  float fraction() const;

  void onFrame() override;
};

}  // namespace valkor
