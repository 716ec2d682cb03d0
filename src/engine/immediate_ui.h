#pragma once
// The immediate-mode interface as data: what components draw in onInterface is recorded as a draw
// list of the frame, read back by tests and by a viewer. The list holds the labels of the latest
// frame that drew any; drawn() gives those of the current frame only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"

namespace valkor {

class World;

struct GuiLabel {
  float x = 0, y = 0, width = 0, height = 0;  // from the top-left of the screen, pixels
  std::string text;
  int fontSize = 0;  // 0: the default size
  Color color{};
  int depth = 0;  // lower in front
};

class ImmediateUi {
 public:
  // Drawing state: the depth and text colour of the labels that follow.
  int depth = 0;

  void label(World& w, GuiLabel label);
  // The labels of the current frame, in drawing order (empty when nothing was drawn this frame).
  const std::vector<GuiLabel>& drawn(const World& w) const;

 private:
  uint64_t frame_ = 0;
  std::vector<GuiLabel> labels_;
};
ImmediateUi& gui(World& w);

}  // namespace valkor
