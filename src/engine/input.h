#pragma once
// Input of one world as data: named axes and buttons, and the touches of this frame. A platform
// layer (or a test's script) writes it between frames; components read it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace valkor {

class World;

struct Touch {
  int fingerId = 0;
  vec2 position{};
  vec2 deltaPosition{};  // pixels moved since the previous frame
};

struct Input {
  std::vector<std::pair<std::string, float>> axes;
  std::vector<std::string> heldButtons;
  std::vector<Touch> touches;

  // 0 for an axis never set.
  float axis(std::string_view name) const;
  void setAxis(std::string_view name, float value);
  bool button(std::string_view name) const;
  void setButton(std::string_view name, bool held);
};
Input& input(World& w);

}  // namespace valkor
