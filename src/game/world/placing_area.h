#pragma once
// A surface that accepts placeable items whose keys pair with its own.

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class PlacingArea : public Component {
  VALKOR_COMPONENT(PlacingArea, Component)

 public:
  bool Snap = false;
  std::vector<std::string> KeyPair{std::string()};

  void onStart() override {
    if (KeyPair.empty()) KeyPair.emplace_back();
  }
  // True when both lists are empty or any key equals any of KeyPair.
  bool KeyPairChecker(const std::vector<std::string>& keys) const;
};

}  // namespace valkor
