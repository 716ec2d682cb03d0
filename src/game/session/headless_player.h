#pragma once
// Stands in for the person holding the device in a run without a screen: it answers the screens
// that wait for a tap, the way a player who wants to get on with the match would.

#include "engine/engine.h"

namespace valkor {

class HeadlessPlayer : public Component {
  VALKOR_COMPONENT(HeadlessPlayer, Component)

 public:
  // Real seconds the player takes to close an offer that paused the match.
  float reactionSeconds = 1.0f;
  // The team picked on the team menus: 1 (A) or 2 (B).
  uint8_t team = 1;

  void onCreate() override;
  void onFrame() override;

 private:
  double offerSeen_ = -1;
  double menuSeen_ = -1;
  void answerTeamMenu(double now);
  double ammoOfferSeen_ = -1;  // the ammunition offer (bulletPanel)
  // The air-package panel: one tap on "get" after the reaction time; closed a reaction time later
  // when no advertisement is showing, or once its reward is overdue by a minute.
  void answerAirPackage(double now);
  double airPackageSeen_ = -1;
  bool airPackageTapped_ = false;
};

}  // namespace valkor
