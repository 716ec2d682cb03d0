#include "game/world/character_sky_driving.h"

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/hud/change_package.h"
#include "game/hud/fly_btn_manager.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

void CharacterSkyDriving::describeNet(NetOps<CharacterSkyDriving>& n) {
  n.sync(VALKOR_SYNCED(CharacterSkyDriving, Released), 0);
  n.clientRpc(VALKOR_CALL(CharacterSkyDriving, RpcJump));
  n.clientRpc(VALKOR_CALL(CharacterSkyDriving, RpcLanded));
  n.clientRpc(VALKOR_CALL(CharacterSkyDriving, RpcResetParachute));
}

void CharacterSkyDriving::describe(Ops<CharacterSkyDriving>& ops) {
  ops.message("OnOutOfVehicle", &CharacterSkyDriving::OnOutOfVehicle);
}

CharacterSystem* CharacterSkyDriving::character() const { return getComponent<CharacterSystem>(); }

void CharacterSkyDriving::OnOutOfVehicle(bool needParachute) {
  if (!needParachute || !isServer() || (isJumpped && !isGrounded)) return;
  if (CharacterSystem* c = character()) c->ChangeState(3);
  jumpStep();
  rpc(&CharacterSkyDriving::RpcJump);
  timeTmp = timeReleaseTmp = now();
  isJumpped = true;
  isGrounded = false;
}

void CharacterSkyDriving::jumpStep() {
  isJumpped = true;
  isGrounded = false;
  parachuteActive = true;
  timeReleaseTmp = now();
}

void CharacterSkyDriving::RpcJump() {
  if (!isServer()) jumpStep();
}

void CharacterSkyDriving::ReleaseParachute() {
  if (Released || !isJumpped || isGrounded) return;
  if (isServer()) {
    Released = true;
    if (CharacterSystem* c = character()) c->ChangeState(4);
  }
  Released = true;
}

void CharacterSkyDriving::land() {
  isGrounded = true;
  if (CharacterSystem* c = character()) {
    c->ChangeState(0);
    timeline(world(), events::Land{c->timelineName()});
    // The host's own player landed: the bag carousel starts (its landing flag follows in the
    // frame step). Joined players get no offers.
    if (ChangePackage* carousel = ChangePackage::_Instance(world()); carousel && hostsOwnPlayer())
      carousel->Init();
  }
  RpcLanded();
  rpc(&CharacterSkyDriving::RpcLanded);
}

void CharacterSkyDriving::RpcLanded() {
  isGrounded = true;
  Released = false;
}

void CharacterSkyDriving::ResetParachute() {
  if (isServer()) {
    Released = false;
    if (Parachute) Parachute->setActive(false);
  }
  RpcResetParachute();
}

void CharacterSkyDriving::RpcResetParachute() {
  isJumpped = isGrounded = false;
  parachuteActive = false;
  if (Parachute) Parachute->setActive(false);
}

bool CharacterSkyDriving::hostsOwnPlayer() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = character();
  return isServer() && c && pm && pm->PlayingCharacter == c;
}

void CharacterSkyDriving::onFrame() {
  if (Parachute && Parachute->activeSelf() != Released.get()) Parachute->setActive(Released);
  // The offers' landing flag mirrors the host's own player's landed state; each change runs the
  // flying offer's landing step (on landing: the fixed button and the summoned crate).
  if (ChangePackage* carousel = ChangePackage::_Instance(world());
      carousel && carousel->isRechieveGroud != isGrounded && hostsOwnPlayer()) {
    carousel->isRechieveGroud = isGrounded;
    if (FlyBtnManager* fly = FlyBtnManager::_Instance(world())) fly->HideFlyBtn();
  }
  CharacterSystem* c = character();
  auto* motor = getComponent<CharacterMotor>();
  if (c && motor && parachuteActive) {
    IsGrounded = motor->grounded;
    if (isServer() && isJumpped && !isGrounded) {
      if (now() - timeTmp > 2 && IsGrounded) {
        land();
      } else if (!Released && now() - timeReleaseTmp >= TimeReleaseParachute) {
        if (c->IsMine)
          if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) {
            if (hud->outPlanebtn) hud->outPlanebtn->setActive(false);
            for (auto* o : {&hud->fireBtn, &hud->allButtons, &hud->MoveBtn})
              if (*o) (*o)->setActive(true);
          }
        ReleaseParachute();
      }
    }
  }
  // The open parachute brakes the fall; on the ground it no longer lifts (the server, which lands
  // a player's character by where the updates put it, has to see it standing there).
  if (Released && c && c->IsMine && !(motor && motor->grounded))
    transform().translate(vec3::up() * (UpForce * static_cast<float>(world().time().deltaTime)));
}

}  // namespace valkor
