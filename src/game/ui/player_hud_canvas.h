#pragma once
// The heads-up display of a match and the switcher of the game's named panels. It registers itself
// as Valkor.Hud; the match code writes its texts, switches its objects and calls its offers.

#include <string>

#include "engine/ui_text.h"
#include "game/ui/panels_manager.h"

namespace valkor {

class PlayerHUDCanvas : public PanelsManager {
  VALKOR_COMPONENT(PlayerHUDCanvas, PanelsManager)

 public:
  Ref<SceneObject> Canvas;
  Ref<SceneObject> MiniMap;
  Ref<SceneObject> Map;  // the map view
  Ref<Text> AmmoText;
  Ref<Text> AliveText;
  Ref<Text> CountdownText;
  Ref<Text> BroadcastText;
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
  float broadcastingTime = 0;
  float broadcastDuration = 0;
  std::string broadcastText;
  // The player has a living character with a HUD (this frame), and the controls are on (alive and
  // no panel open that suspends them).
  bool live = false;
  bool controls = false;

  void ShowInfoText(const std::string& info);
  void BroadcastingText(const std::string& text, float time);
  void ShowADWeapon();
  void HideADWeapon();
  void Hidegifttip();
  void ShowPackage();
  void ClosedBulletPanel();

  void onCreate() override;
  void onEnable() override;
  void onFrame() override;
  void onDestroy() override;

  // The HUD field a text serves ("AliveText", ...), or empty.
  std::string fieldOf(const Text& t) const;

 private:
  void controlsStep();
  int textSub_ = 0;
};

}  // namespace valkor
