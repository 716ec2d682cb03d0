/*
 * Runs a weapon from trigger to hit: Trigger paces the shots, Shoot starts the animation, and
 * OnAction, called directly or by an animation event, spends the round, shows the effects and
 * sends the shot with its seed. Reload and ReloadComplete form a loop in which each step loads up
 * to ClipSize rounds and asks for the next. Both paths share Ammo and AmmoHave. onStart has to
 * come first, since it finds the character and controller; without a controller there is no zoom,
 * recoil or tracer.
 */
#include "game/weapons/fps_weapon_equipment.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "game/character/fps_controller.h"
#include "game/character/player_view.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_equipment.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "game/weapons/effect_pool.h"
#include "game/weapons/projectile_move.h"

namespace valkor {

// These names must match the strings that Shoot and Reload pass to addEvent.
void FPSWeaponEquipment::describe(Ops<FPSWeaponEquipment>& ops) {
  ops.message("ReloadComplete", &FPSWeaponEquipment::ReloadComplete);
  ops.message("OnAction", &FPSWeaponEquipment::OnAction);
}

CharacterSystem* FPSWeaponEquipment::holder() const { return character.get(); }

void FPSWeaponEquipment::onStart() {
  reloading = false;
  completePending_ = false;
  if (!animator) animator = getComponent<Animator>();
  if (!audioSource) audioSource = getComponent<AudioSource>();
  SceneObject* root = object().root();
  CharacterSystem* c = root->getComponent<CharacterSystem>();
  if (!c) c = root->getComponentInChildren<CharacterSystem>(true);
  FPSController* f = root->getComponent<FPSController>();
  if (!f) f = root->getComponentInChildren<FPSController>(true);
  character = c;
  fpsController = f;
  if (c) {
    if (!DamageSound.empty()) c->DamageSound = DamageSound;
    // Where there is no view (a bot), the ray pointer is the one its controller turns.
    if (c->RayPointer) Pointer = c->RayPointer;
    c->PrimaryWeaponDistance = Distance;
    c->object().sendMessage("OnEquipChanged", UsingType);
  }
  if (f) {
    // Clears a zoom left over from the weapon held before.
    f->zooming = false;
    f->zoomFOV = f->fovTemp;
    f->aimPosition = {};
    IsVisible = true;
  }
  // Counts as a shot fired now, so the first real one waits out FireRate.
  timeTemp = world().time().time;
  // Kept so that OnAction can undo the speed Shoot sets.
  animationSpeedTemp = animator ? animator->speed : 1.f;
}

void FPSWeaponEquipment::onFrame() {
  // An empty magazine asks again every frame until Reload accepts, so ammunition picked up later
  // loads without a key press.
  if (!reloading && Ammo < 1) Reload();
  FPSController* f = fpsController.get();
  if (f) IsVisible = true;
  // Reset before the zoom check, so that leaving the scope brings back the full spread.
  spreadmult = 1;
  if (f) {
    PlayerView* v = f->view.get();
    if (FPSCamera* rig = v ? v->FPSCamera.get() : nullptr) rig->hideWhenScoping = HideWhenZoom;
    if (HideWhenZoom && f->zooming) {
      IsVisible = false;
      spreadmult = SpreadZoomMult;
    }
  }
  if (panicfire < 0.01f) panicfire = 0;
  // At a frame time of 0.02 s the factor is 0.1 and a value of 5 becomes 4.5. The clamp keeps a
  // long frame from overshooting zero, and the cut above ends a tail the lerp would only approach.
  panicfire = lerp(panicfire, 0.f, std::clamp(static_cast<float>(world().time().deltaTime) * 5, 0.f, 1.f));
  // A hidden weapon stops here: AmmoHave is not recounted, and the stack's tag and Info stay as
  // they were until it shows again.
  if (!IsVisible) return;
  if (Animator* a = animator.get()) a->setInt("shoot_type", UsingType);
  CharacterSystem* c = holder();
  if (auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr; inv && ItemUsed) {
    int have = inv->GetItemNum(ItemUsed.get());
    // Written when the count changes rather than every frame: a steady frame writes nothing.
    if (have != AmmoHave) world().log().info("ItemUsed<<<<<<<<<<<<<<<<<<<<<<<<<" + ItemUsed->ItemName);
    AmmoHave = have;
  }
  // A weapon without ammunition (fists, a bot's weapon) has no magazine count for its stack to carry.
  if (CollectorSlot && !InfinityAmmo) CollectorSlot->NumTag = Ammo;
  refreshInfo();
}

// infoAmmo_ and infoHave_ hold the counts the text was last built from, so it is formatted only
// when one changes. The -2 marks the fixed text of infinite ammunition, and a return to counted
// rounds then rebuilds it.
void FPSWeaponEquipment::refreshInfo() {
  if (InfinityAmmo) {
    if (infoAmmo_ != -2) Info = "拳头";
    infoAmmo_ = -2;
    return;
  }
  if (Ammo == infoAmmo_ && AmmoHave == infoHave_) return;
  infoAmmo_ = Ammo;
  infoHave_ = AmmoHave;
  Info = fmt::format("{}/{}", Ammo, AmmoHave);
}

void FPSWeaponEquipment::Trigger() {
  // OnFire1 is false only at the start of a press, so without HoldFire a press fires at most once;
  // with it, repeated calls fire as often as FireRate allows.
  if (HoldFire || !OnFire1) {
    double now = world().time().time;
    if (holder() && now - timeTemp > FireRate) {
      Shoot();
      timeTemp = now;
    }
  }
  OnFire1 = true;
}

void FPSWeaponEquipment::OnTriggerRelease() { OnFire1 = false; }

void FPSWeaponEquipment::Shoot() {
  if (!(Ammo > 0 || InfinityAmmo)) return;
  Animator* a = animator.get();
  if (a && a->isActiveAndEnabled()) {
    a->speed = AnimationSpeed;
    a->setTrigger("shoot");
  }
  if (!OnAnimationEvent)
    OnAction();
  else if (a)
    a->addEvent(0, "OnAction");
  if (CharacterSystem* c = holder()) c->AttackType = UsingType;
}

// Draws a whole number from 0 up to but not including spreadmult × 255: 0 to 254 at a multiplier
// of 1, 0 to 127 at 0.5. A multiplier of zero, below zero or NaN gives 0, the seed rayDirections
// takes as no spread.
uint8_t FPSWeaponEquipment::drawSeed() {
  float hi = spreadmult * 255.f;
  if (!(hi > 0)) return 0;
  float v = std::trunc(world().random().value() * hi);
  if (v >= hi) v = std::ceil(hi) - 1;  // the upper bound stays out
  return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f));
}

void FPSWeaponEquipment::openAmmoOffer() {
  CharacterSystem* c = holder();
  // The host's own player only: a joined client never grants itself items.
  if (!c || !c->IsMine || !c->isServer()) return;
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  // Leaves before the pause is taken, since without the HUD there is no panel whose closing would
  // release it.
  if (!hud) return;
  if (SceneObject* panel = hud->bulletPanel.get()) panel->setActive(true);
  if (SceneObject* package = hud->packageBtn.get()) package->setActive(false);
  // Under its own hold: the panel's close and its bag's reward release it, and nothing else
  // resumes the game behind it.
  pauseHold(world(), "bullet");
}

void FPSWeaponEquipment::OnAction() {
  if (Animator* a = animator.get()) a->speed = animationSpeedTemp;
  if (!InfinityAmmo) {
    // Shoot's check is repeated because an animation event can arrive after the last round has
    // gone; Ammo would otherwise drop below zero.
    if (Ammo < 1) return;
    --Ammo;
    // The offer opens once when the last round goes with no reserve; a later shot that leaves
    // rounds or reserve arms it again.
    if (Ammo == 0 && AmmoHave == 0) {
      if (!isAddBulletTwo) {
        isAddBulletTwo = true;
        openAmmoOffer();
      }
    } else {
      isAddBulletTwo = false;
    }
    world().log().info(fmt::format("Ammo>>>>>>>>>>>>>>>>{}", Ammo));
  }
  if (BulletNum == 0) BulletNum = 1;
  uint8_t seed = drawSeed();
  CharacterSystem* c = holder();
  FPSController* f = fpsController.get();

  SceneObject* muzzle = MuzzlePoint.get();
  if (!IsVisible && c)
    if (auto* inv = c->getComponent<CharacterInventory>())
      if (ItemEquipment* td = inv->TDEquipment.get(); td && td->EffectPoint) muzzle = td->EffectPoint.get();
  if (!muzzle) muzzle = &object();
  EffectPool& pool = EffectPool::of(world());
  if (IsVisible) {
    // Parented to the muzzle so that the flash moves with the weapon for its 2 s.
    if (MuzzleFX) pool.spawn(world(), *MuzzleFX, muzzle->transform.position(), muzzle->transform.rotation(), muzzle, 2);
    if (AudioSource* s = audioSource.get(); s && !SoundFire.empty()) s->playOneShot(SoundFire);
  }
  if (c && c->RayPointer) Pointer = c->RayPointer;
  SceneObject* pointer = Pointer.get();
  // Tracers draw from the world's generator, not from `seed`, so they need not match the rays that
  // hit. A Spread of 20 at a multiplier of 0.5 gives s = 10 and shifts of at most 10 × 0.0005 =
  // 0.005 per axis.
  if (pointer && ProjectileFX && f) {
    int s = static_cast<int>(std::trunc(static_cast<float>(Spread) * spreadmult));
    auto* move = ProjectileFX->getComponent<ProjectileMove>();
    double life = move ? move->lifeTime : 1;
    Random& r = world().random();
    for (int i = 0; i < BulletNum; ++i) {
      vec3 k{static_cast<float>(r.range(-s, s)), static_cast<float>(r.range(-s, s)), static_cast<float>(r.range(-s, s))};
      vec3 d = pointer->transform.forward() + k * (0.001f * spreadmult);
      // With no parent, a tracer keeps its course when the weapon turns.
      pool.spawn(world(), *ProjectileFX, pointer->transform.position() + d * 5, quat::lookRotation(d), nullptr, life);
    }
  }
  if (f) {
    // Added rather than set, so the recoil of quick shots builds up.
    f->kickPower += KickPower.y;
    f->rotationX += KickPower.x;
  }
  if (c && pointer) {
    // Sends the unbent direction along with the seed, not the bent rays, so the spread can be
    // derived from the seed.
    c->DoDamageByItemIndex(pointer->transform.position(), pointer->transform.forward(), ItemIndex, seed);
    // Asked first, so that a shot nobody listens for formats no text.
    if (Timeline::of(world()).listened()) {
      const std::string& key = CollectorSlot && CollectorSlot->Item ? CollectorSlot->Item->key : ItemID;
      timeline(world(), "shot", fmt::format("{} {} ammo {}/{}", quote(c->timelineName()), key, Ammo, AmmoHave));
    }
  }
  panicfire += 5;
}

// Each call flips the zoom and sets field of view and aim position to match; the release leaves it
// alone, so it lasts until the next press.
void FPSWeaponEquipment::Trigger2() {
  if (FPSController* f = fpsController.get()) {
    f->zooming = !f->zooming;
    f->zoomFOV = f->zooming ? FOVZoom : f->fovTemp;
    f->aimPosition = f->zooming ? AimPosition : vec3{};
  }
  OnFire2 = true;
}

void FPSWeaponEquipment::OnTrigger2Release() { OnFire2 = false; }

bool FPSWeaponEquipment::Reload() {
  // Refuses 30 of 30 and an empty magazine with no reserve. 5 of 30 passes even with AmmoHave at 0
  // and is left to the inventory check below.
  if (!(Ammo < AmmoMax && (Ammo > 0 || AmmoHave > 0))) return false;
  // A weapon that loads nothing per step never starts a reload it could not finish.
  if (!InfinityAmmo && ClipSize < 1) return false;
  // ReloadComplete calls back with `reloading` still set, so this sound opens the whole reload and
  // not each step.
  if (!reloading)
    if (AudioSource* s = audioSource.get(); s && !SoundReload.empty()) s->playOneShot(SoundReload);
  CharacterSystem* c = holder();
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  // Asks the inventory itself, because AmmoHave is recounted only in frames that show the weapon.
  if (ItemUsed && !InfinityAmmo && inv && inv->GetItemNum(ItemUsed.get()) < 1) return false;
  Animator* a = animator.get();
  if (a) a->setTrigger("reloading");
  reloading = true;
  // Only one completion may be outstanding: another call meanwhile restarts the animation trigger
  // but cannot load the same step twice.
  if (!completePending_) {
    completePending_ = true;
    double wait = ReloadTime > 0 ? ReloadTime : 0;
    // A missing or disabled animator is replaced by a timer, so that the step still completes.
    if (a && a->isActiveAndEnabled())
      a->addEvent(wait, "ReloadComplete");
    else
      callLater(wait, &FPSWeaponEquipment::ReloadComplete);
  }
  return true;
}

void FPSWeaponEquipment::ReloadComplete() {
  // Cleared first, or the Reload call at the end could not queue the next step.
  completePending_ = false;
  if (!reloading) return;
  if (ClipSize < 1) {
    reloading = false;
    return;
  }
  // With ClipSize 10, AmmoMax 30, Ammo 25 and AmmoHave 3, the room cuts the step to 5 and the
  // reserve to 3, leaving 28 loaded and no reserve.
  int n = std::min(ClipSize, AmmoMax - Ammo);
  int haveBefore = AmmoHave;
  CharacterSystem* c = holder();
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  // Without an inventory or an ItemUsed, nothing is taken and the whole step loads.
  if (inv && ItemUsed) {
    if (AmmoHave < 1) {
      reloading = false;
      return;
    }
    n = std::min(n, AmmoHave);
    // Rounds count only once the inventory has given them up; a refused removal makes n 0, which
    // also ends the reload below.
    if (n > 0 && inv->RemoveItem(ItemUsed.get(), n)) AmmoHave -= n;
    else n = 0;
  }
  n = std::max(n, 0);
  Ammo += n;
  // Compares the magazine with the reserve before this step: 10 loaded against 40 rearms the
  // offer, 30 against 20 opens it, once until the magazine is the smaller again.
  if (Ammo < haveBefore) {
    isAddBullet = false;
  } else if (!isAddBullet) {
    isAddBullet = true;
    openAmmoOffer();
  }
  if (c) {
    std::string key = CollectorSlot && CollectorSlot->Item ? CollectorSlot->Item->key : ItemID;
    timeline(world(), "reload", fmt::format("{} {} {}", quote(c->timelineName()), key, Ammo));
  }
  // Loading continues step by step; a step that cannot start (the reserve ran out) ends the reload
  // instead of leaving it running with nothing to finish it.
  if (!(Ammo < AmmoMax && n > 0 && Reload())) reloading = false;
  // Plays after each step that gets this far, not just the last.
  if (AudioSource* s = audioSource.get(); s && !SoundReloadComplete.empty()) s->playOneShot(SoundReloadComplete);
}

}  // namespace valkor
