#pragma once
// A test spawner: when enabled, instantiates `obj` 5 units in front of `player`.

#include "engine/engine.h"

namespace valkor {

class TestNew : public Component {
  VALKOR_COMPONENT(TestNew, Component)

 public:
  Ref<SceneObject> obj;     // template
  Ref<SceneObject> player;  // whose transform places the copy

  void onEnable() override;
};

}  // namespace valkor
