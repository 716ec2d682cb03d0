#include "game/character/character_system.h"

#include "game/core/valkor.h"
#include "engine/animator.h"
#include "game/core/game_manager.h"
#include "game/bots/ai_manager.h"

namespace valkor {

void CharacterSystem::describeNet(NetOps<CharacterSystem>& n) {
  n.sync(&CharacterSystem::CharacterKey);
  n.sync(&CharacterSystem::MovementIndex);
  n.sync(&CharacterSystem::positionSync);
  n.sync(&CharacterSystem::rotationYSync);
  n.command("CmdChangeState", &CharacterSystem::CmdChangeState);
  n.clientRpc("RpcChangeState", &CharacterSystem::RpcChangeState);
  n.command("CmdOnSpawned", &CharacterSystem::CmdOnSpawned, CallPolicy::ServerOnly());
  n.clientRpc("RpcOnSpawned", &CharacterSystem::RpcOnSpawned);
}

void CharacterSystem::onCreate() {
  if (!animator) animator = getComponent<Animator>();
  positionSync = transform().position();
  rotationYSync = transform().eulerAngles().y;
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
  IsMine = computeIsMine();
  updateSeeAround();
  DamageManager::onFrame();
}

void CharacterSystem::updateSeeAround() {
  float now = static_cast<float>(world().time().time);
  if (!(now > updateTimeTmp + 1)) return;
  updateTimeTmp = now;
  AIManager* ai = Valkor::of(world()).aiManager.get();
  TargetCollector* list = ai ? ai->FindTargetTag(ai->PlayerTag) : nullptr;
  bool near = false;
  if (list) {
    const SceneObject* self = &object();
    vec3 here = transform().position();
    float limit = SyncDistance * SyncDistance;
    for (const Ref<SceneObject>& t : list->Targets) {
      SceneObject* o = t.get();
      if (!o || o->root() == self) continue;
      vec3 d = o->transform.position() - here;
      if (d.x * d.x + d.y * d.y + d.z * d.z <= limit) {
        near = true;
        break;
      }
    }
  }
  isSeeAround = near;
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
  positionSync = p;
  rotationYSync = transform().eulerAngles().y;
}

void CharacterSystem::PlayMoveAnimation(float, float) {}

void CharacterSystem::PlayAttackAnimation(bool, int) {}

// Characters keep no saved data of their own yet (saving is off in every match), so there is
// nothing to erase.
void CharacterSystem::RemoveCharacterData() {}

}  // namespace valkor
