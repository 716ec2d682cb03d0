#pragma once
// The battle-royale match controller. On the host it runs the whole match: the gathering
// countdown on the ground, the plane that carries every character, the safe zone, the alive count
// and the winner. Clients only display the synchronised state.

#include <vector>

#include "match/dead_area.h"
#include "match/network_gameplay_manager.h"

namespace valkor {

class BattleRoyaleGamePlay : public NetworkGameplayManager {
  VALKOR_NET_COMPONENT(BattleRoyaleGamePlay, NetworkGameplayManager)

 public:
  BattleRoyaleGamePlay() { sendInterval = 1.f; }
  BattleRoyaleGamePlay(const BattleRoyaleGamePlay&) = default;

  float timeTmp = 0;
  float CountdownToPlane = 10;
  Ref<SceneObject> AirplaneObject;
  std::vector<valkor::DeadArea> DeadAreas;
  int currentArea = 0;
  Synced<int> CountdownToPlaneSync{this, 4, 0};
  Synced<vec3> CentreArea{this, 5, vec3::zero()};
  Synced<float> Radius{this, 6, 0.f};
  Synced<float> LerpValue{this, 7, 0.f, &BattleRoyaleGamePlay::OnLerpValue};
  Ref<SceneObject> SafeArea;
  Ref<SceneObject> DeadArea;
  float timeAreaTmp = 0;
  Ref<SceneObject> safeArea;
  Ref<SceneObject> lastDeadArea;
  vec3 scaleTmp{};
  vec3 positionTmp{};
  float timeEscapeTmp = 0;
  bool isEscape = false;
  float broadcastTimpTmp = 0;
  std::vector<SceneObject*> allPlayer;
  bool isRes = false;
  uint8_t currentAreaDamage = 0;
  float dmTimeTmp = 0;
  std::vector<Ref<SceneObject>> AIs;
  bool alreadyEquip = false;

  static void describeNet(NetOps<BattleRoyaleGamePlay>& n);
  void OnLerpValue(float value);

  // The factor the "Rozi Riverez" modes multiply phase times by, from the match size.
  static float zoneTimeFactor(int botMax);

  void getInThePlane();

  void onStart() override;
  void onFrame() override;

 private:
  void countAlive();
  void gathering();
};

}  // namespace valkor
