#pragma once
// Marks an object with a list of sprites; no behaviour of its own.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class ChangeSprite : public Component {
  VALKOR_COMPONENT(ChangeSprite, Component)

 public:
  std::vector<std::string> sprites;
};

}  // namespace valkor
