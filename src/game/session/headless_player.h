#pragma once
// Stands in for the person holding the device in a run without a screen: it answers the screens
// that wait for a tap, the way a player who wants to get on with the match would, and the result
// screens by its policy: revive or not, settle plainly or doubled, and then play again or quit.
// From the menu scene it starts the first single-player match itself when asked to.

#include <optional>
#include <string_view>

#include "engine/engine.h"

namespace valkor {

class EndMatchHUD;

// How the player answers the match's offers. accept: takes the first offer whose advertisement is
// ready and waits for its reward; coins: first the first coin bag the balance covers, else as
// accept; decline: closes every offer. The bag carousel, which does not pause, is never tapped.
enum class OfferPolicy : uint8_t { Accept, Coins, Decline };
// "accept", "coins" or "decline"; nullopt for anything else.
std::optional<OfferPolicy> offerPolicyOf(std::string_view text);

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
  OfferPolicy offers = OfferPolicy::Accept;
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
  double menuSeen_ = -1;
  void answerTeamMenu(double now);
  double stateSince_ = -1;
  int state_ = 0;  // the result screen's step, see resultStep
  bool reviveAsked_ = false;
  double askedAt_ = 0;  // real time an advertisement was asked for
  int coinsBeforeDouble_ = 0;
  bool menuStarted_ = false;
  const void* match_ = nullptr;  // the match controller of the screen being answered
  // One paused offer panel being answered: seen after the reaction time, one choice (none when
  // declining), its advertisement's reward waited for, then closed a reaction time later if it
  // is still open.
  struct OfferAnswer {
    double seen = -1;
    bool chosen = false;
  };
  // `shown`: the panel is on screen; `choose` makes the choice; `close` closes it.
  template <class Choose, class Close>
  void answerOffer(OfferAnswer& a, bool shown, double now, Choose&& choose, Close&& close);
  void answerOffers(double now);
  OfferAnswer supply_, ammo_, fly_, airPackage_, flyButton_;
  bool flyButtonTapped_ = false;  // the drifting button's tap of its current appearance
};

}  // namespace valkor
