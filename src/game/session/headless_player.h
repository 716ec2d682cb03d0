#pragma once
// Stands in for the person holding the device in a run without a screen: it answers the screens
// that wait for a tap, the way a player who wants to get on with the match would, and the result
// screens by its policy: revive or not, settle plainly or doubled, and then play again or quit.
// From the menu scene it starts the first single-player match itself when asked to.

#include "engine/engine.h"

namespace valkor {

class EndMatchHUD;

struct HeadlessPolicy {
  bool answerResults = false;  // answer the result screens at all (else they wait for someone else)
  bool revive = false;       // take the revive offer
  bool doubleCoins = false;  // watch the double-coin advertisement after settling
  // Matches to play from the menu; after each but the last the player presses "again", after the
  // last "quit". 0: the player never leaves the result screen (a single match run by the program).
  int matches = 0;
  bool startFromMenu = false;  // start the first match from the menu
  bool lanHost = false;        // ... as a LAN host instead of a single-player game
  // The home screen's pop-ups: collect today's coins on the sign-in calendar (else close it), take
  // the free spin of the lucky wheel and confirm its prize (else close it).
  bool signIn = false;
  bool spinWheel = false;
};

class HeadlessPlayer : public Component {
  VALKOR_COMPONENT(HeadlessPlayer, Component)

 public:
  // Real seconds the player takes to answer a screen.
  float reactionSeconds = 1.0f;
  // The team picked on the team menus: 1 (A) or 2 (B).
  uint8_t team = 1;
  // Real seconds the player waits for an advertisement's reward before going on without it.
  float adPatienceSeconds = 30.0f;
  HeadlessPolicy policy;
  int matchesFinished = 0;  // result screens left with "again" or "quit"

  // The result screen of this match is answered: the revive decided, the coins settled (and
  // doubled when asked), so that its values are final.
  bool resultSettled() const;
  // Every match of the policy was played and the last one quit.
  bool finished() const { return policy.matches > 0 && matchesFinished >= policy.matches; }
  // A pop-up of the home screen is open and being answered.
  bool answeringPopups() const { return popupSince_ >= 0; }

  void onCreate() override;
  void onFrame() override;

 private:
  // True once `reactionSeconds` have passed since the screen's state last changed.
  bool reacted(double now);
  void resultStep(EndMatchHUD& screen, double now);
  void menuStep(double now);
  // Answers an open pop-up of the home screen, one tap per reaction time; true while one is open.
  bool answerPopups(double now);
  double popupSince_ = -1;
  bool signTapped_ = false, wheelTapped_ = false;
  double offerSeen_ = -1;
  double menuSeen_ = -1;
  void answerTeamMenu(double now);
  double ammoOfferSeen_ = -1;  // the ammunition offer (bulletPanel)
  double stateSince_ = -1;
  int state_ = 0;  // the result screen's step, see resultStep
  bool reviveAsked_ = false;
  double askedAt_ = 0;  // real time an advertisement was asked for
  int coinsBeforeDouble_ = 0;
  bool menuStarted_ = false;
  const void* match_ = nullptr;  // the match controller of the screen being answered
  // The air-package panel: one tap on "get" after the reaction time; closed a reaction time later
  // when no advertisement is showing, or once its reward is overdue by a minute.
  void answerAirPackage(double now);
  double airPackageSeen_ = -1;
  bool airPackageTapped_ = false;
};

}  // namespace valkor
