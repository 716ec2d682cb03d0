/*
 * Carries out player commands on a character and turns its body and camera rig toward the look
 * input. Movement, jumping, stance, triggers and reloading go straight to the motor, the character
 * system or the held item, while vehicle exits and interaction are sent as commands through
 * CharacterSystem. Look input takes two steps: Aim stores it, and the next onFrame that passes its
 * checks scales it, adds it to the target angles and clears it. rotationX and currentRotationX are
 * shared between onFrame and Move, so both must change together whenever the body is turned
 * directly.
 */
#include "game/character/fps_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "game/character/character_system.h"
#include "game/character/held_item.h"
#include "game/character/mouse_lock.h"
#include "game/character/orbit_camera.h"
#include "game/character/player_view.h"
#include "game/items/character_inventory.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/seat.h"
#include "game/world/vehicle.h"

namespace valkor {

// References that are already set are kept. Target and current yaw both start at the body's
// present heading, so the first look update does not swing it round from zero.
void FPSController::onCreate() {
  if (!character) character = getComponent<CharacterSystem>();
  if (!motor) motor = getComponent<CharacterMotor>();
  if (!view) view = getComponent<PlayerView>();
  if (!driver) driver = getComponent<CharacterDriver>();
  if (!sky) sky = getComponent<CharacterSkyDriving>();
  rotationX = currentRotationX = transform().eulerAngles().y;
}

// The camera's own field of view becomes the resting value. zoomFOV starts equal to it, so zooming
// changes nothing until some other value is stored there.
void FPSController::onStart() {
  PlayerView* v = view.get();
  if (v && v->FPSCamera && v->FPSCamera->MainCamera) fovTemp = v->FPSCamera->MainCamera->fieldOfView;
  zoomFOV = fovTemp;
}

// The cached item is reused only while it is active and enabled. Otherwise the search runs again
// and its result replaces the cache, even when that result is null.
HeldItem* FPSController::currentItem() {
  if (HeldItem* h = heldItem.get(); h && h->isActiveAndEnabled()) return h;
  PlayerView* v = view.get();
  SceneObject* items = v && v->FPSCamera ? v->FPSCamera->FPSItemView.get() : nullptr;
  HeldItem* h = items ? items->getComponentInChildren<HeldItem>() : nullptr;
  // The inventory attaches the held model to its own first-person point on the character.
  if (!h) h = object().getComponentInChildren<HeldItem>();
  heldItem = h;
  return h;
}

void FPSController::MoveCommand(vec3 direction, bool jump) {
  CharacterDriver* d = driver.get();
  // Seats are passenger seats (the plane's): a seated character has nothing to steer.
  if (d && d->DrivingSeat) return;
  Move(direction);
  if (CharacterMotor* m = motor.get()) m->inputJump = jump;
  if (jump) Jump();
}

void FPSController::Move(vec3 direction) {
  moveDirection = direction;
  CharacterSystem* c = character.get();
  if (!c) return;
  vec3 d = direction;
  float len = d.magnitude();
  // A NaN or infinite input becomes no movement, so it never reaches the motor.
  if (!std::isfinite(len)) d = {}, len = 0;
  if (len > 0) {
    float scaled = std::min(1.f, len);
    // Squares the input strength for finer control at low deflection and caps it at 1: length 0.5
    // gives a factor of 0.5 and a result of length 0.25, while length 2 gives a result of length
    // 1.
    d = d * (scaled * scaled / len);
  }
  PlayerView* v = view.get();
  if (v && v->View == PlayerViewType::FreeView)
    if (SceneObject* free = v->freeCamera.get()) {
      vec3 f = free->transform.forward();
      f.y = 0;
      // A camera looking straight up or down has no horizontal heading, so the body keeps its yaw.
      if (f.sqrMagnitude() > 1e-8f) {
        float yaw = std::atan2(f.x, f.z) * kRad2Deg;
        // onFrame rebuilds the body rotation from currentRotationX, so setting the transform alone
        // would be undone there.
        rotationX = currentRotationX = yaw;
        transform().setRotation(quat::euler(0, yaw, 0));
      }
    }
  float yaw = transform().eulerAngles().y;
  if (v && v->FPSCamera) yaw = v->FPSCamera->transform().eulerAngles().y;
  c->MoveTo(quat::euler(0, yaw, 0) * d);
}

// The animator trigger fires only on the call that starts a jump. A call in the air, or while
// jumping is still set, clears the flag instead.
void FPSController::Jump() {
  CharacterMotor* m = motor.get();
  if (!m) return;
  if (m->onJumpableGround() && !m->jumping) {
    if (CharacterSystem* c = character.get())
      if (Animator* a = c->animator.get()) a->setTrigger("Jump");
    m->jumping = true;
  } else {
    m->jumping = false;
  }
}

void FPSController::Aim(vec2 direction) {
  PlayerView* v = view.get();
  PlayerViewType mode = v ? v->View : PlayerViewType::FirstVeiw;
  // These views leave the input for onFrame, where a later call in the same frame replaces an
  // earlier one. Other views steer the orbit camera directly and leave the body alone.
  if (mode == PlayerViewType::FirstVeiw || mode == PlayerViewType::ThirdView) {
    aimDirection = direction;
    return;
  }
  if (OrbitCamera* o = v ? v->orbit() : nullptr; o && o->isActiveAndEnabled()) {
    o->Aim(direction);
    o->Target = object().root();
  }
}

void FPSController::SwithView() {
  if (PlayerView* v = view.get()) v->SwithView();
}

void FPSController::SwithSideView() {
  if (PlayerView* v = view.get()) v->SwithViewSide();
}

void FPSController::Sit() {
  CharacterSystem* c = character.get();
  CharacterMotor* m = motor.get();
  if (!c || !m || !m->grounded) return;
  // Cycles through three body states, 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
  c->ChangeState(static_cast<uint8_t>((c->MovementIndex + 1) % 3));
}

void FPSController::Trigger1(bool fire) {
  if (HeldItem* h = currentItem()) fire ? h->Trigger() : h->OnTriggerRelease();
}

void FPSController::Trigger2(bool fire) {
  if (HeldItem* h = currentItem()) fire ? h->Trigger2() : h->OnTrigger2Release();
}

void FPSController::Reload() {
  HeldItem* h = currentItem();
  // The animation waits for the item's answer, so a refused reload plays nothing.
  if (!h || !h->Reload()) return;
  if (CharacterSystem* c = character.get())
    if (Animator* a = c->animator.get()) a->setTrigger("Reload");
}

void FPSController::OutVehicle() {
  CharacterSystem* c = character.get();
  if (!c) return;
  // The parachute and vehicle checks are independent; the first applies only between the jump and
  // the landing, before the release.
  if (CharacterSkyDriving* s = sky.get(); s && s->isJumpped && !s->isGrounded && !s->Released)
    c->command(&CharacterSystem::CmdReleaseParachute);
  if (CharacterDriver* d = driver.get(); d && d->CurrentVehicle) c->command(&CharacterSystem::CmdOutVehicle);
}

void FPSController::Interactive() {
  CharacterSystem* c = character.get();
  if (!c || !c->IsMine) return;
  SceneObject* ray = c->RayPointer.get();
  vec3 forward = ray ? ray->transform.forward() : transform().forward();
  // Only the direction is sent: CmdInteract casts from the RayPointer position of the copy it runs
  // on.
  c->command(&CharacterSystem::CmdInteract, forward);
  // World items carry no collider for the ray to meet (they lie in the item index instead): the
  // same press asks the server for the nearest one within reach of its own copy of the character.
  if (auto* inv = c->getComponent<CharacterInventory>()) inv->requestPickup();
}

void FPSController::Checking() {
  if (CharacterSystem* c = character.get()) c->Checking();
}

void FPSController::onFrame() {
  CharacterSystem* c = character.get();
  if (!c || !c->IsMine) return;
  MouseLock& lock = MouseLock::of(world());
  if (!lock.MouseLocked && !lock.IsMobileControl) return;
  float dt = static_cast<float>(world().time().deltaTime);
  // Pitch limits follow the body state; an index outside the presets leaves the previous limits in
  // force.
  if (!c->MovementPreset.empty() && c->MovementIndex < c->MovementPreset.size()) {
    minimumY = c->MovementPreset[c->MovementIndex].FPSCameraMinY;
    maximumY = c->MovementPreset[c->MovementIndex].FPSCameraMaxY;
  }
  PlayerView* v = view.get();
  FPSCamera* rig = v ? v->FPSCamera.get() : nullptr;
  if (zooming && fovTemp > 0) {
    // Slows the look in proportion to the zoom: 20 against a resting 40 halves the sensitivity.
    // The fovTemp check above keeps this from dividing by zero.
    sensitivityXMult = sensitivityYMult = zoomFOV / fovTemp;
    if (rig && rig->MainCamera) {
      Camera& cam = *rig->MainCamera;
      cam.fieldOfView = lerp(cam.fieldOfView, zoomFOV, std::clamp(dt * 10, 0.f, 1.f));
    }
  } else {
    sensitivityXMult = sensitivityYMult = 1;
    if (rig && rig->MainCamera) {
      Camera& cam = *rig->MainCamera;
      cam.fieldOfView = lerp(cam.fieldOfView, fovTemp, std::clamp(dt * 10, 0.f, 1.f));
    }
  }
  rotationX += aimDirection.x * sensitivityX * sensitivityXMult;
  rotationY += aimDirection.y * sensitivityY * sensitivityYMult;
  // Input is consumed once; without this the view would keep turning after the input stopped.
  aimDirection = {};
  rotationX = std::clamp(rotationX, minimumX, maximumX);
  // std::clamp requires ordered bounds, so a maximum below the minimum is raised to it.
  rotationY = std::clamp(rotationY, minimumY, std::max(minimumY, maximumY));
  // With the default damping of 300, a 0.02 s frame gives 6, clamped to 1, so the angles reach
  // their targets at once; smoothing shows only in frames shorter than 1/300 s.
  float k = std::clamp(DampingSpeed * dt, 0.f, 1.f);
  currentRotationX = lerp(currentRotationX, rotationX, k);
  currentRotationY = lerp(currentRotationY, rotationY, k);
  // Zero is the same heading as 360, so turning can continue past the clamp: 355 plus 10 stops at
  // 360, then restarts from 0.
  if (currentRotationX >= 360 || currentRotationX <= -360) rotationX = currentRotationX = 0;
  kickPower -= kickPower / 20;
  speedBoost = lerp(speedBoost, 1.f, std::clamp(dt * 10, 0.f, 1.f));
  transform().setRotation(quat::euler(0, currentRotationX, 0));
  if (rig) {
    // Positive pitch looks up, hence the negation. The kick is added after clamping, so recoil can
    // pass the pitch limits.
    rig->transform().localRotation = quat::euler(-(currentRotationY + kickPower), 0, 0);
    rig->zooming = zooming;
    rig->aimOffset = aimPosition;
  }
}

}  // namespace valkor
