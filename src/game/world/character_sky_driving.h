#pragma once
// The descent after leaving a plane: free fall, the parachute (opened by the player or by itself
// after a few seconds), and the landing.

#include "net/network_manager.h"

namespace valkor {

class CharacterSystem;

class CharacterSkyDriving : public NetComponent {
  VALKOR_NET_COMPONENT(CharacterSkyDriving, NetComponent)

 public:
  Ref<SceneObject> Parachute;
  float UpForce = 10;
  float ViewDistance = 10;
  bool isJumpped = false;
  bool isGrounded = false;
  bool IsGrounded = false;
  Synced<bool> Released{this, false};
  float timeTmp = 0;
  float TimeReleaseParachute = 5;
  float timeReleaseTmp = 0;
  bool parachuteActive = false;

  static void describeNet(NetOps<CharacterSkyDriving>& n);
  static void describe(Ops<CharacterSkyDriving>& ops);

  void OnOutOfVehicle(bool needParachute);
  void ReleaseParachute();
  void ResetParachute();
  void RpcJump();
  void RpcLanded();
  void RpcResetParachute();

  void onFrame() override;

 private:
  CharacterSystem* character() const;
  void jumpStep();
  void land();
  // This is the host's own player's character (the one whose offers run).
  bool hostsOwnPlayer();
  float now() const { return static_cast<float>(world().time().time); }
};

}  // namespace valkor
