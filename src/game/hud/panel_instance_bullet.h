#pragma once
// The ammunition offer panel, opened when the player's weapon runs dry: each time it is shown one
// of its possible offers, drawn uniformly, is on and the others off; its close button is revealed
// after 2 s of real time, and at that moment the panel's interstitial ("123") shows when ready.
// The first one to start is the instance.

#include <vector>

#include "engine/engine.h"
#include "game/core/single_instance.h"
#include "game/hud/change_package.h"

namespace valkor {

class PanelInstanceBullet : public Component {
  VALKOR_COMPONENT(PanelInstanceBullet, Component)

 public:
  std::vector<Ref<SceneObject>> package;
  CloseButtonDelay close;

  static PanelInstanceBullet* _Instance(World& w) { return SingleInstance<PanelInstanceBullet>::of(w); }

  void onStart() override { SingleInstance<PanelInstanceBullet>::claim(*this); }
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  bool shown_ = false;
};

}  // namespace valkor
