#include "game/character/character_system.h"

#include "game/core/valkor.h"
#include "engine/animator.h"
#include "game/core/game_manager.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/seat.h"
#include "game/world/vehicle.h"

namespace valkor {

void CharacterSystem::describeNet(NetOps<CharacterSystem>& n) {
  n.sync(&CharacterSystem::CharacterKey);
  n.sync(&CharacterSystem::MovementIndex);
  n.sync(&CharacterSystem::positionSync);
  n.sync(&CharacterSystem::rotationYSync);
  n.command("CmdChangeState", &CharacterSystem::CmdChangeState);
  n.clientRpc("RpcChangeState", &CharacterSystem::RpcChangeState);
  n.command("CmdUpdateTransform", &CharacterSystem::CmdUpdateTransform, CallPolicy::Unreliable());
  n.command("CmdInteract", &CharacterSystem::CmdInteract);
  n.command("CmdReleaseParachute", &CharacterSystem::CmdReleaseParachute, CallPolicy::Rare());
  n.command("CmdOutVehicle", &CharacterSystem::CmdOutVehicle, CallPolicy::Rare());
  n.command("CmdOnSpawned", &CharacterSystem::CmdOnSpawned, CallPolicy::ServerOnly());
  n.clientRpc("RpcOnSpawned", &CharacterSystem::RpcOnSpawned);
}

void CharacterSystem::onCreate() {
  if (!animator) animator = getComponent<Animator>();
  if (!Motor) Motor = getComponent<CharacterMotor>();
  spdMovAtkMult = 1;
  // A client's copy keeps the values its spawn carried; the trip points start where it stands.
  NetIdentity* id = getComponent<NetIdentity>();
  if (id && id->spawnedByServer) {
    vec3 p = transform().position();
    positionLate = positionLastTrip = positionInterpolate = previousPosition = p;
    rotationInterpolate = transform().rotation();
    return;
  }
  resetSync(transform().position());
}

void CharacterSystem::resetSync(vec3 p) {
  positionSync = p;
  rotationYSync = transform().eulerAngles().y;
  positionSyncTmp = positionLate = positionLastTrip = positionInterpolate = previousPosition = p;
  rotationYSyncTmp = rotationYSync;
  rotationInterpolate = transform().rotation();
}

bool CharacterSystem::computeIsMine() const {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  return gm && UserID.get() == gm->UserID && NetID != -1;
}

std::string CharacterSystem::timelineName() const {
  if (IsMine) return "player";
  if (!UserName->empty()) return UserName;
  return object().name;
}

void CharacterSystem::onFrame() {
  movementFrame();
  DamageManager::onFrame();
}

void CharacterSystem::ChangeState(uint8_t state) { command(&CharacterSystem::CmdChangeState, state); }

void CharacterSystem::CmdChangeState(uint8_t state) { rpc(&CharacterSystem::RpcChangeState, state); }

void CharacterSystem::RpcChangeState(uint8_t state) { MovementIndex = state; }

void CharacterSystem::CmdOnSpawned(vec3 p) {
  if (!isClient()) RpcOnSpawned(p);  // a host's own copy runs the client call itself
  rpc(&CharacterSystem::RpcOnSpawned, p);
}

void CharacterSystem::RpcOnSpawned(vec3 p) {
  transform().setPosition(p);
  resetSync(p);
}

void CharacterSystem::CmdReleaseParachute() {
  if (auto* sky = getComponent<CharacterSkyDriving>()) sky->ReleaseParachute();
}

void CharacterSystem::CmdOutVehicle() {
  auto* driver = getComponent<CharacterDriver>();
  Vehicle* v = driver ? driver->CurrentVehicle.get() : nullptr;
  if (!v) return;
  for (size_t i = 0; i < v->Seats.size(); ++i)
    if (v->Seats[i] && v->Seats[i]->passenger == driver) {
      v->Eject(static_cast<int>(i));
      return;
    }
  driver->OutVehicle();
}

void CharacterSystem::PlayMoveAnimation(float, float) {}

void CharacterSystem::PlayAttackAnimation(bool, int) {}

// Characters keep no saved data of their own yet (saving is off in every match), so there is
// nothing to erase.
void CharacterSystem::RemoveCharacterData() {}

}  // namespace valkor
