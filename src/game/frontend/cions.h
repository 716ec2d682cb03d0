#pragma once
// The coin label: shows the stored "coin" balance each time it is shown and whenever Init is
// called (after a purchase or a reward). The first one created is the instance.

#include "engine/ui_text.h"
#include "game/core/single_instance.h"

namespace valkor {

class Cions : public Component {
  VALKOR_COMPONENT(Cions, Component)

 public:
  Ref<Text> text;  // its own text when not set

  static Cions* Instance(World& w) { return SingleInstance<Cions>::of(w); }
  void Init();

  void onCreate() override;
  void onEnable() override;
};

}  // namespace valkor
