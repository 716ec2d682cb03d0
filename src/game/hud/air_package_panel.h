#pragma once
// The air-drop package panel: offers a landed crate's contents for a rewarded advertisement. The
// caller gives what "get" and "hide" do; the panel pauses the game under the "airpackage" hold
// while it is open. The first one to start is the instance.

#include <functional>

#include "engine/engine.h"
#include "game/core/single_instance.h"

namespace valkor {

class AirPackagePanel : public Component {
  VALKOR_COMPONENT(AirPackagePanel, Component)

 public:
  Ref<SceneObject> airPackage;
  std::function<void()> GetAction;
  std::function<void()> HideAction;

  static AirPackagePanel* _Instance(World& w) { return SingleInstance<AirPackagePanel>::of(w); }

  void Show(std::function<void()> get, std::function<void()> hide);
  // The rewarded placement "76"; its reward closes the panel and runs the "get" action once.
  void Get();
  void Hide();

  void onCreate() override { SingleInstance<AirPackagePanel>::claim(*this); }
  void onStart() override { SingleInstance<AirPackagePanel>::claim(*this); }

 private:
  void reward();
};

}  // namespace valkor
