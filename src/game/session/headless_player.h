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

  void onCreate() override;
  void onFrame() override;

 private:
  double offerSeen_ = -1;
  double ammoOfferSeen_ = -1;  // the ammunition offer (bulletPanel)
};

}  // namespace valkor
