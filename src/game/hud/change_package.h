#pragma once
// The bag carousel shown after landing: one bag offer at a time, the next every 30 s of physics
// time, bags already taken leaving the rotation. It also holds the match's bag flags, which the
// supply panel's width follows. The first one to start is the instance. The timeline tells when it
// shows after landing ("offer carousel open") and when its last offer was taken ("... closed").

#include <vector>

#include "engine/engine.h"
#include "engine/ui_rect.h"
#include "game/core/single_instance.h"

namespace valkor {

class GetADWeapon;

class ChangePackage : public Component {
  VALKOR_COMPONENT(ChangePackage, Component)

 public:
  static constexpr float kRotateSeconds = 30;

  std::vector<Ref<GetADWeapon>> packages;
  std::vector<Ref<SceneObject>> packageContainer;
  std::vector<int> idLis;
  bool isRechieveGroud = false;
  bool isGetAk = false, M4 = false, sniper = false, item4 = false;
  float waiteTime = 0;
  int index = 0;
  Ref<SceneObject> bg;

  static ChangePackage* _Instance(World& w) { return SingleInstance<ChangePackage>::of(w); }

  // Flag 1..4 of the bag table; false for any other.
  bool flag(int n) const;
  void setFlag(int n, bool on);
  int flagsSet() const { return isGetAk + M4 + sniper + item4; }

  // The player's character landed: every bag back in rotation, the first one shown.
  void Init();
  // Bag `id` was taken: it leaves the rotation, which moves on at the next physics step.
  void GetWeapon(int id);

  // The bag offer on screen: none while the carousel is hidden.
  GetADWeapon* shown() const;

  void onStart() override { SingleInstance<ChangePackage>::claim(*this); }
  void onPhysicsStep() override;

 private:
  bool shown_ = false;  // "carousel open" was told and "closed" not yet
};

// An offer panel's close button, hidden (scaled to zero) when the panel is shown and revealed
// after 2 s of real time, so that the offer is seen before it can be closed.
struct CloseButtonDelay {
  static constexpr double kSeconds = 2;
  Ref<SceneObject> closedBtn;
  double delayTime = 0;
  bool delayBool = false;

  void hide(World& w);
  // True in the frame the button is revealed.
  bool step(World& w);
};

// The supply panel body whose width follows the bags taken: 258 less 170 per bag. Each time it is
// shown every entry of `package` is switched on (a taken bag switches itself off again) and the
// close button waits its delay. The first one to start is the instance the bag entries refresh.
class SupplyPanelWidth : public Component {
  VALKOR_COMPONENT(SupplyPanelWidth, Component)

 public:
  static constexpr float kBaseWidth = 258, kPerBag = 170;

  Ref<RectTransform> rect;
  int count = 0;
  std::vector<Ref<SceneObject>> package;
  CloseButtonDelay close;

  static SupplyPanelWidth* _Instance(World& w) { return SingleInstance<SupplyPanelWidth>::of(w); }
  void Changed();

  void onStart() override { SingleInstance<SupplyPanelWidth>::claim(*this); }
  void onEnable() override;
  void onFrame() override { close.step(world()); }
};

}  // namespace valkor
