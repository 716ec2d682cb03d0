// The headless player's answers to the result screens: revive or give up, settle plainly or
// doubled, each after a second of real time, and waiting without an answer when its run does not
// ask it to answer.

#include <gtest/gtest.h>

#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/hud/end_match_hud.h"
#include "game/netgame/player_manager.h"
#include "game/session/headless_player.h"
#include "game/ui/player_hud_canvas.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

struct Answering {
  test::HostedMatch m;
  explicit Answering(HeadlessPolicy policy) : m(options(policy)) {
    m.startBattle();
    m.addCharacter({30, 0, 30}, 150, "a");
    m.stepFrames(5);
  }
  static SessionOptions options(HeadlessPolicy policy) {
    SessionOptions o;
    o.policy = policy;
    return o;
  }
  void killMe() {
    WorldScope s(m.world());
    CharacterSystem* me = Valkor::of(m.world()).playerManager->PlayingCharacter.get();
    me->HP = 1;
    me->ApplyDamage(4, vec3{}, -1, 0);
  }
  EndMatchHUD& lose() { return *Valkor::of(m.world()).Hud->find("Lose")->getComponent<EndMatchHUD>(); }
  HeadlessPlayer& player() { return *m.session().headlessPlayer(); }
  int coins() { return pref::read(*platform(m.world()).prefs, pref::coin); }
};

TEST(HeadlessPlayer, RevivesWhenItsPolicySaysSoThenSettlesTheLaterDeath) {
  HeadlessPolicy p;
  p.answerResults = true;
  p.revive = true;
  Answering a(p);
  a.m.plugin().ready("55");
  a.killMe();
  a.m.stepSeconds(0.5);
  EXPECT_TRUE(a.lose().reviveOffered()) << "a player takes a moment";
  a.m.stepSeconds(0.7);
  // The advertisement takes its time; the player waits for it instead of giving up.
  a.m.stepSeconds(3);
  EXPECT_EQ(a.m.count("relive waived"), 0);
  a.m.plugin().sdkCall("55");  // the revive advertisement pays
  a.m.stepFrames(3);
  EXPECT_EQ(a.m.count("relive revived"), 1);
  EXPECT_FALSE(a.player().resultSettled());
  a.killMe();
  a.m.stepSeconds(1.5);
  EXPECT_TRUE(a.player().resultSettled());
  EXPECT_GT(a.coins(), 0);
  EXPECT_EQ(a.m.count("relive waived"), 0);
}

TEST(HeadlessPlayer, GivesUpTheReviveAndDoublesWhenAskedButStaysWithoutMatchesToLeave) {
  HeadlessPolicy p;
  p.answerResults = true;
  p.doubleCoins = true;
  Answering a(p);
  a.m.plugin().ready("55");
  a.m.plugin().ready("59");
  a.killMe();
  a.m.stepSeconds(2.5);
  EXPECT_EQ(a.m.count("relive waived"), 1);
  int settled = a.coins();
  ASSERT_GT(settled, 0);
  a.m.stepSeconds(1.2);
  a.m.plugin().sdkCall("59");
  a.m.stepSeconds(0.2);
  EXPECT_EQ(a.coins(), 2 * settled);
  EXPECT_TRUE(a.player().resultSettled());
  a.m.stepSeconds(5);
  EXPECT_EQ(a.m.count("result quit") + a.m.count("result again"), 0);
  EXPECT_TRUE(Valkor::of(a.m.world()).Hud->IsPanelOpened("Lose"));
}

TEST(HeadlessPlayer, LeavesResultScreensAloneUnlessItsRunAsks) {
  Answering a(HeadlessPolicy{});
  a.m.plugin().ready("55");
  a.killMe();
  a.m.stepSeconds(5);
  EXPECT_TRUE(a.lose().reviveOffered());
  EXPECT_EQ(a.coins(), 0);
}

}  // namespace
}  // namespace valkor
