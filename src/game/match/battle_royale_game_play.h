#pragma once
// The battle-royale match controller. On the host it runs the whole match: the gathering
// countdown on the ground, the plane that carries every character, the safe zone, the alive count
// and the winner. Clients only display the synchronised state.

#include <vector>

#include "game/match/dead_area.h"
#include "game/match/network_gameplay_manager.h"

namespace valkor {

class CharacterSystem;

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
  Synced<int> CountdownToPlaneSync{this, 0};
  Synced<vec3> CentreArea{this, vec3::zero()};
  Synced<float> Radius{this, 0.f};
  Synced<float> LerpValue{this, 0.f, &BattleRoyaleGamePlay::OnLerpValue};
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


  void SpawnPlane(bool drop, vec3 passingTo);
  void getInThePlane();
  void SpawnAI();
  void EquipItemAI();

  // Safe zone.
  // A uniform point of the disk of `radius` around `pos`, in the horizontal plane.
  vec3 GetArea(vec3 pos, float radius);
  void CmdStartNewArea(vec3 position, vec3 scale, int index);
  void RpcStartNewArea(vec3 position, vec3 scale, int index);
  // The last phase start for a connection that joined during the battle: the arguments of
  // RpcStartNewArea and the game seconds the phase has run.
  void TargetStartNewArea(vec3 position, vec3 scale, int index, float elapsed);
  void onConnectionReady(NetConnection& conn) override;
  // Seconds until the current phase starts to close (0 before phase 1 and once closing).
  float GetTimeToNextArea() const;
  void damageUpdate();

  void onStart() override;
  void onFrame() override;

  // Counts the living on the server and reports everyone who fell since the last count, with
  // their placing (and the winner when one is left). Runs at the start of every server frame;
  // calling it again once a run has ended places those who died in the last frame. A second
  // call in the same frame finds nothing new.
  void countAlive();

 private:
  void startArea(vec3 position, vec3 scale, int index, float elapsed);
  void gathering();
  void zoneStep();
  void zoneVisuals();
  vec3 circleScale(float radius) const;
  // Characters alive at the previous count (with their names, which outlive a destroyed
  // character), to see who died since.
  std::vector<std::pair<Ref<CharacterSystem>, std::string>> aliveBefore_;
  std::vector<std::pair<Ref<CharacterSystem>, std::string>> aliveNow_;  // the count's working buffer
  // Every character of the world as last listed (at components generation charactersAt_), and
  // this count's characters tagged "Player", one per object, in the order of allPlayer.
  std::vector<CharacterSystem*> characters_;
  uint64_t charactersAt_ = ~uint64_t{0};
  std::vector<CharacterSystem*> playerCharacters_;
  bool finalClosed_ = false;
};

}  // namespace valkor
