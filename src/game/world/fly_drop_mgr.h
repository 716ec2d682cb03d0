#pragma once
// The summoned supply crate: made by the flying supply offer when the local player lands without
// having taken an offer. It appears 10 units above and 10 units ahead of the player, falls slowly,
// marks its landing with smoke, and opens the supply offer panel when the player comes within
// `distance` − 1; walking `distance` + 0.5 away arms it again. A local object of the host's own
// player: it is never networked.
//
// The local player is recognised by object name (the SDK bridge's `player`); without one found the
// crate stays where it was made and never opens the offer.

#include <string>

#include "engine/physics.h"

namespace valkor {

class FlyDropMgr : public Component {
  VALKOR_COMPONENT(FlyDropMgr, Component)

 public:
  Ref<SceneObject> smoke;  // template of the smoke marker
  std::string PlayerTag = "Player";
  Ref<SceneObject> player;
  float distance = 4;
  bool statCheck = false;
  bool isSet = false;
  Ref<Rigidbody> rig;
  float FloatForce = 0.5f;
  bool check = false;
  Ref<SceneObject> tempSmoke;
  bool isOpen = false;

  // The offer opens at distance d when the crate is armed: d <= distance − 1.
  bool opensAt(float d) const { return d <= distance - 1; }
  // The offer is armed again at distance d: d >= distance + 0.5.
  bool rearmsAt(float d) const { return d >= distance + 0.5f; }

  void onEnable() override;
  void onFrame() override;
  void onCollisionEnter(const Collision&) override;
  void onDisable() override { dropSmoke(); }
  void onDestroy() override { dropSmoke(); }

 private:
  void findPlayer();
  void place();
  void release();     // 0.2 s after it is enabled: visible and falling
  void placeSmoke();  // 0.6 s after the first contact
  void distanceCheck();
  void dropSmoke();
};

}  // namespace valkor
