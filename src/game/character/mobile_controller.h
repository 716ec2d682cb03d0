#pragma once
// The mobile control scheme: drives the local player's controller from the on-screen controls'
// named axes and buttons ("Horizontal", "Vertical", "Jump", "Touch X", "Touch Y", "Touch Fire1")
// and answers the HUD buttons of that scheme.

#include <vector>

#include "engine/engine.h"

namespace valkor {

class FPSController;

class MobileController : public Component {
  VALKOR_COMPONENT(MobileController, Component)

 public:
  float AimSensitivity = 0.1f;
  std::vector<Ref<SceneObject>> controls;

  void SwithView();
  void SwithSideView();
  void OpenMap();
  void OpenInventory();
  void Zoom();
  void Interactive();
  void Reload();
  void SetVisible(bool visible);

  void onStart() override;
  void onFrame() override;

 private:
  FPSController* controller() const;
};

}  // namespace valkor
