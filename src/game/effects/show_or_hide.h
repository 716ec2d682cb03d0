#pragma once
// An element shown only while the plug-in offers placement "59": when enabled it asks, and
// deactivates its object unless the answer's first field is "1".

#include "engine/engine.h"

namespace valkor {

class ShowOrHide : public Component {
  VALKOR_COMPONENT(ShowOrHide, Component)

 public:
  void onEnable() override;
};

}  // namespace valkor
