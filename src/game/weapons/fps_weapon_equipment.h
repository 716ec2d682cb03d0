#pragma once
// A weapon held in the hands: counts and reloads its ammunition, keeps its fire rate, zooms,
// spreads and kicks, shows its flash and tracers, and asks its character for the shot, which every
// copy then casts from the same seed.
//
// The reload is released by the weapon animator's "ReloadComplete" event; the weapon schedules that
// event itself (`ReloadTime` seconds on the animator's clock), so that a reload also finishes where
// nothing animates.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/weapons/fps_item_equipment.h"

namespace valkor {

class Animator;
class AudioSource;
class CharacterSystem;
class FPSController;
class ItemData;

class FPSWeaponEquipment : public FPSItemEquipment {
  VALKOR_COMPONENT(FPSWeaponEquipment, FPSItemEquipment)

 public:
  Ref<CharacterSystem> character;
  Ref<FPSController> fpsController;
  double timeTemp = 0;  // game time of the last shot
  Ref<AudioSource> audioSource;
  Ref<Animator> animator;
  Ref<ItemData> ItemUsed;  // the ammunition kind taken from the inventory
  bool InfinityAmmo = false;
  int ClipSize = 30;
  uint8_t BulletNum = 1;
  int Ammo = 30;
  int AmmoMax = 30;
  int AmmoHave = 0;
  float AnimationSpeed = 1;
  bool OnAnimationEvent = false;
  int UsingType = 0;
  bool HoldFire = true;
  float FireRate = 0.09f;
  uint8_t Spread = 20;
  uint8_t Damage = 10;
  float Force = 10;
  vec2 KickPower{};
  vec3 AimPosition{-0.082f, 0.06f, 0};
  uint8_t MaxPenetrate = 1;
  float Distance = 100;  // ray length; also the holder's primary weapon distance
  std::string SoundFire, SoundReload, SoundReloadComplete;
  std::vector<std::string> DamageSound;
  Ref<SceneObject> MuzzleFX, ProjectileFX;
  Ref<SceneObject> MuzzlePoint, Pointer;
  float panicfire = 0;
  float PanicFireMult = 0.1f;
  float FOVZoom = 65;
  float SpreadZoomMult = 1;
  bool HideWhenZoom = false;
  float animationSpeedTemp = 1;
  bool reloading = false;
  float spreadmult = 1;
  bool isAddBullet = false, isAddBulletTwo = false;
  float ReloadTime = 1.5f;  // seconds until the reload animation's end event; 0 or less: at once

  static void describe(Ops<FPSWeaponEquipment>& ops);

  void Trigger() override;
  void OnTriggerRelease() override;
  void Trigger2() override;
  void OnTrigger2Release() override;
  bool Reload() override;
  void ReloadComplete() override;
  void OnAction() override;
  void Shoot();

  void onStart() override;
  void onFrame() override;

  // The seed of the next shot, drawn as the weapon draws it: [0, spreadmult × 255) truncated,
  // kept within 0..255.
  uint8_t drawSeed();

 private:
  CharacterSystem* holder() const;
  // The ammunition offer of the local player's own weapon: the HUD's ammunition panel and a pause.
  void openAmmoOffer();
  void refreshInfo();
  int infoAmmo_ = -1, infoHave_ = -1;  // what Info was last written from
  bool completePending_ = false;       // a "ReloadComplete" event is scheduled
};

}  // namespace valkor
