#pragma once
// Drives the HUD's crosshair, scope overlay and hit marker from the weapon model it sits on (a
// child of the player's character), for the local player's own character only.

#include <string>

#include "engine/engine.h"

namespace valkor {

class CharacterSystem;

class Crosshair : public Component {
  VALKOR_COMPONENT(Crosshair, Component)

 public:
  // The character on the root of the object carrying the crosshair; what the first-person
  // controller tells of it is whether it is zooming.
  Ref<CharacterSystem> fpsController;
  std::string CrosshairImg;
  std::string CrosshairZoomImg;
  std::string CrosshairHit;
  float HitDuration = 0.2f;
  float timeTemp = 0;
  // The first-person controller's zoom, as the weapon sets it.
  bool zooming = false;

  // A shot of the player hit: the marker shows for HitDuration.
  void Hit();

  void onCreate() override;
  void onInterface() override;

 private:
  bool hit_ = false;  // no marker before the first hit
};

}  // namespace valkor
