#pragma once
// The view of a character: first person, third person or the free orbit camera, within the
// match's allowed view type. Only the local player's own character arranges its body and cameras.

#include <vector>

#include "engine/engine.h"
#include "game/character/fps_camera.h"

namespace valkor {

class CharacterSystem;
class OrbitCamera;

enum class PlayerViewType : int32_t { FirstVeiw = 0, ThirdView = 1, FreeView = 2, None = 3 };
const char* toString(PlayerViewType v);

class PlayerView : public Component {
  VALKOR_COMPONENT(PlayerView, Component)

 public:
  Ref<valkor::FPSCamera> FPSCamera;        // the rig, found among the children when missing
  Ref<SceneObject> FreeCamera;             // orbit-camera template
  std::vector<Ref<SceneObject>> PlayerObjects;  // body parts shown outside first person
  Ref<SceneObject> freeCamera;             // the instantiated orbit camera
  float OrbitDistance = 10;
  PlayerViewType View = PlayerViewType::FirstVeiw;
  Ref<CharacterSystem> character;

  static void describe(Ops<PlayerView>& ops);

  void SwithView();
  void SwithViewSide();
  // The player's connection was authorised: the orbit camera is made once.
  void OnPlayerAuthorized();
  OrbitCamera* orbit() const;

  void onCreate() override;
  void onLateFrame() override;

 private:
  void viewUpdate();
  PlayerViewType reported_ = PlayerViewType::FirstVeiw;
};

}  // namespace valkor
