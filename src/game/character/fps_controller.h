#pragma once
// The first-person controller on a player's character: the commands that input turns into
// (walk, jump, aim and look, view switches, body state, the held item's triggers and reload,
// leaving a vehicle or the plane, interacting and checking), and the look update that turns the
// body and the camera rig on the local player's own copy.

#include "engine/engine.h"

namespace valkor {

class CharacterSystem;
class CharacterMotor;
class CharacterDriver;
class CharacterSkyDriving;
class HeldItem;
class PlayerView;

class FPSController : public Component {
  VALKOR_COMPONENT(FPSController, Component)

 public:
  float sensitivityXMult = 1;
  float sensitivityYMult = 1;
  float sensitivityX = 15;
  float sensitivityY = 15;
  float DampingSpeed = 300;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  float fovTemp = 40;
  vec3 moveDirection{};
  vec2 aimDirection{};      // look input of this frame
  float kickPower = 0;      // pitch kick, decays by a twentieth per frame
  float speedBoost = 1;     // returns toward 1
  bool zooming = false;
  float zoomFOV = 40;       // target field of view while zooming
  float rotationX = 0, rotationY = 0;              // target yaw and pitch
  float currentRotationX = 0, currentRotationY = 0;
  vec3 aimPosition{};       // the held item's aiming offset, read by the rig

  Ref<CharacterSystem> character;
  Ref<CharacterMotor> motor;
  Ref<PlayerView> view;
  Ref<CharacterDriver> driver;
  Ref<CharacterSkyDriving> sky;
  // The item in the hands; found under the rig's item view when not set.
  Ref<HeldItem> heldItem;

  void MoveCommand(vec3 direction, bool jump);
  void Move(vec3 direction);
  void Jump();
  void Aim(vec2 direction);
  void SwithView();
  void SwithSideView();
  void Sit();
  void Trigger1(bool fire);
  void Trigger2(bool fire);
  void Reload();
  void OutVehicle();
  // The interaction along the ray pointer, and a pickup of the nearest world item within reach.
  void Interactive();
  void Checking();
  HeldItem* currentItem();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
