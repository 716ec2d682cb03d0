#pragma once
// The holder of the menus' interface skins.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class StyleManager : public Component {
  VALKOR_COMPONENT(StyleManager, Component)

 public:
  std::vector<std::string> Skins;

  // Skin i (a negative i counts as 0), or null past the end of the list.
  const std::string* GetSkin(int i) const;
};

}  // namespace valkor
