#pragma once
// A networked thrown or launched object: lives `Duration` seconds of game time, then the server
// removes it everywhere, and every copy leaves its `Spawn` object (an explosion) behind with the
// same owner.
//
// The payload is left only when the projectile went off: on the server when its time ran out, on a
// client when the server's destroy arrives. A projectile that goes with its scene, its world or its
// connection, or while the application quits, leaves nothing.

#include "game/weapons/damage_base.h"

namespace valkor {

class Projectile : public DamageBase {
  VALKOR_NET_COMPONENT(Projectile, DamageBase)

 public:
  float Duration = 3;
  Ref<SceneObject> Spawn;  // template left behind; may be empty
  double timeTemp = 0;
  bool isQuitting = false;
  // The velocity it was launched with, so that every copy flies the same path.
  Synced<vec3> launchVelocity{this, vec3::zero()};

  static void describeNet(NetOps<Projectile>& n);

  // Asks the server to remove the object everywhere (the server's own call).
  void OnDead();
  // Sets the owner and places the object.
  void PositionUpdate(vec3 position, quat rotation, int id);

  void onStart() override;
  void onStartClient() override;
  void onFrame() override;
  void onDestroy() override;
  void onApplicationQuit() override { isQuitting = true; }

 private:
  void leavePayload();
  bool wentOff_ = false;
  uint32_t netId_ = 0;
};

}  // namespace valkor
