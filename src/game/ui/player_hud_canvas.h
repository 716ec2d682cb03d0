#pragma once
// The heads-up display of a match and the switcher of the game's named panels. It registers itself
// as Valkor.Hud; the match code writes its texts, switches its objects and calls its offers.

#include <functional>
#include <string>

#include "engine/audio_source.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/ui/kill_feed_popup.h"
#include "game/ui/panels_manager.h"
#include "game/ui/value_bar.h"

namespace valkor {

class Minimap;
class CharacterInventory;
class CharacterSystem;
class GUIItemEquippedLoader;

class PlayerHUDCanvas : public PanelsManager {
  VALKOR_COMPONENT(PlayerHUDCanvas, PanelsManager)

 public:
  Ref<SceneObject> Canvas;
  Ref<ValueBar> HPbar;
  Ref<ValueBar> WaterBar;
  Ref<SceneObject> MiniMap;
  Ref<Minimap> Map;  // the map view
  Ref<Text> AmmoText;
  Ref<Image> Crosshair, CrosshairHit, CrosshairScope;
  Ref<KillFeedPopup> KillFeed;
  Ref<Text> AliveText;
  Ref<Text> CountdownText;
  Ref<Text> BroadcastText;
  Ref<GUIItemEquippedLoader> Equipped;  // the equipped-item shortcuts
  Ref<SceneObject> ProcessPopup;
  Ref<SceneObject> MobileController;
  Ref<SceneObject> packageBtn;
  Ref<SceneObject> MoveBtn;
  Ref<SceneObject> allButtons, fireBtn, outPlanebtn;
  Ref<SceneObject> allButtonsTip, outPlaneTip, moveTip;
  Ref<SceneObject> playerHud;
  bool noFirstDie = false;
  float updateInterval = 0.5f;
  double lastInterval = 0;
  int frames = 0;
  float fps = 0;
  Ref<Text> textFPS;
  Ref<SceneObject> luckgift;
  Ref<SceneObject> weaponAD;
  Ref<SceneObject> gifttip;
  Ref<Text> infoText;
  bool showgift = false;
  bool showgifttip = false;
  int count = 0;
  Ref<SceneObject> bulletPanel;
  Ref<AudioSource> source;
  std::string audioClip;
  float broadcastingTime = 0;
  float broadcastDuration = 0;
  std::string broadcastText;
  // The player has a living character with a HUD (this frame), and the controls are on (alive and
  // no panel open that suspends them).
  bool live = false;
  bool controls = false;

  // The trade inventory's item list (the loot and inventory views fill it): the inventory and its
  // type. Unset: the panel opens without a list.
  std::function<void(CharacterInventory&, const std::string&)> SecondItemLoader;

  // ---- texts and offers ----
  void ShowInfoText(const std::string& info);
  void BroadcastingText(const std::string& text, float time);
  void ShowADWeapon();
  void HideADWeapon();
  void Hidegifttip();
  void ShowPackage();
  void ClosedBulletPanel();
  void ADCoin();
  void GetCoin();
  void GetADHealth();
  void ADHealth();
  void OpenSecondInventory(CharacterInventory& inventory, const std::string& type);
  void CloseSecondInventory();
  void ResetAllHud();
  void PlayAudio();
  // A text anchored at a world position (the vehicles ask for it); nothing is shown.
  void ShowInfo(const std::string& info, vec3 position);

  void onCreate() override;
  void onEnable() override;
  void onFrame() override;
  void onDestroy() override;

  // A panel that suspends the controls, the minimap and the pointer lock is open: one of Pages
  // without LockMouse whose object is on.
  bool interruptingPanelOpen() const;

  // The HUD field a text serves ("AliveText", ...), or empty.
  std::string fieldOf(const Text& t) const;

 private:
  void controlsStep();
  // Steps 3.1 to 3.5 of the frame for a living player's character with a HUD: the shortcuts, the
  // canvas, the map view's player, the bars and the ammunition line.
  void liveStep(CharacterSystem& c);
  // The steps of the frame, in order.
  void frameRateStep();
  void broadcastStep();
  int textSub_ = 0;
};

}  // namespace valkor
