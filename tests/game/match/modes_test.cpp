// Team deathmatch, deathmatch and sandbox: the battle counts as started at once, the team menus
// show only while the player has no living character, and a team choice brings the player back.

#include <gtest/gtest.h>

#include "engine/immediate_ui.h"
#include "game/character/character_system.h"
#include "game/character/damage_manager.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/match/death_match_mod.h"
#include "game/match/sandbox_game_play.h"
#include "game/match/tdm_game_play.h"
#include "game/netgame/player_manager.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

// Builds the options for starting directly in a level, with team 1 unless the test asks for
// another.
SessionOptions levelOptions(int level, uint8_t team = 1) {
  SessionOptions o;
  o.level = level;
  o.team = team;
  return o;
}

// Gives null when there is no player manager or it has no character at the moment, so callers
// check before they use the result.
CharacterSystem* playing(test::HostedMatch& m) {
  PlayerManager* pm = Valkor::of(m.world()).playerManager.get();
  return pm ? pm->PlayingCharacter.get() : nullptr;
}

// Lethal damage from the zone (no attacker): a real death, in hits the difficulty cap allows.
void kill(test::HostedMatch& m, CharacterSystem& c) {
  WorldScope scope(m.world());
  auto* dm = c.getComponent<DamageManager>();
  ASSERT_NE(dm, nullptr);
  // Repeats the hit until the character dies, because one call may be cut down by the damage cap.
  // The limit of 100 keeps the loop from running forever if damage has no effect, and the check
  // after it then fails.
  for (int i = 0; i < 100 && c.IsAlive; ++i) dm->ApplyDamage(255, vec3::up(), -1, 0);
  ASSERT_FALSE(c.IsAlive);
}

// Integer division drops the remainder: 39 bots over 4 spawners give 9 each, and 3 bots over 4
// give none. Without spawners the answer is 0 and no division may take place.
TEST(TeamModes, EachSpawnerGetsItsShareOfTheBotsTruncated) {
  struct Case {
    int bots, spawners, each;
  } cases[] = {{39, 2, 19}, {39, 4, 9}, {40, 4, 10}, {3, 4, 0}, {39, 1, 39}, {39, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TDMGamePlay::maxPerSpawner(c.bots, c.spawners), c.each) << c.bots << " / " << c.spawners;
}

// Follows one death from start to end. The menu object exists but is hidden, appears within two
// frames of the death, and is hidden again once the team choice has brought the character back.
// The same character object is checked throughout, so a respawn must revive it and not replace it.
TEST(TeamModes, TheSpawnMenuShowsOnlyWhileThePlayerIsDeadAndTheTeamChoiceRespawns) {
  test::HostedMatch m(levelOptions(content::kTdmLevel, 2));
  m.stepFrames(10);
  auto* tdm = dynamic_cast<TDMGamePlay*>(m.session().controller());
  ASSERT_NE(tdm, nullptr);
  EXPECT_TRUE(Valkor::of(m.world()).gameManager->IsBattleStart) << "the battle counts as started at once";
  EXPECT_FALSE(tdm->IsBattleStart) << "only the local flag";
  ASSERT_TRUE(tdm->GUISpawnMenu) << "no bot spawner in this scene, and no error";
  CharacterSystem* c = playing(m);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Team.get(), 2) << "the lobby entry's team";
  EXPECT_FALSE(tdm->GUISpawnMenu->activeSelf());

  kill(m, *c);
  m.stepFrames(2);
  EXPECT_TRUE(tdm->GUISpawnMenu->activeSelf());
  // The headless player picks team B after its reaction time: the character is back, in team 2.
  m.stepSeconds(1.5);
  EXPECT_TRUE(c->IsAlive);
  EXPECT_EQ(c->Team.get(), 2);
  m.stepFrames(2);
  EXPECT_FALSE(tdm->GUISpawnMenu->activeSelf());
}

// The deathmatch rules sit in a separate object beside the controller. The respawn switches of the
// player manager must be off, since the dead player returns by choosing a team and an automatic
// respawn would get there first.
TEST(TeamModes, DeathmatchButtonsAppearOnlyWhileDeadAndPickTheTeam) {
  test::HostedMatch m(levelOptions(content::kDmLevel, 1));
  m.stepFrames(10);
  ASSERT_NE(dynamic_cast<SandboxGamePlay*>(m.session().controller()), nullptr);
  auto* dm = m.world().findObjectOfType<DeathMatchMod>();
  ASSERT_NE(dm, nullptr);
  PlayerManager* pm = Valkor::of(m.world()).playerManager.get();
  EXPECT_FALSE(pm->AutoRespawn);
  EXPECT_FALSE(pm->AskForRespawn);
  EXPECT_FALSE(pm->SavePlayer);
  EXPECT_FALSE(dm->buttonsShown());
  m.stepFrames(1);
  // Hidden buttons must also be absent from what the interface really drew in this frame, not just
  // reported as hidden.
  for (const GuiLabel& l : gui(m.world()).drawn(m.world())) EXPECT_NE(l.text, "TeamA");

  CharacterSystem* c = playing(m);
  ASSERT_NE(c, nullptr);
  kill(m, *c);
  m.stepFrames(2);
  ASSERT_TRUE(dm->buttonsShown());
  // The two 300 x 400 buttons of the 800 x 400 group in the middle of the screen.
  DeathMatchMod::Box a = dm->buttonA(), b = dm->buttonB();
  // The group starts 400 left of the middle. Button A begins 50 inside it, at -350, and ends at
  // -50; button B begins at +50, which leaves a gap of 100 between them.
  EXPECT_EQ(a.x, dm->screenWidth / 2 - 350);
  EXPECT_EQ(b.x, dm->screenWidth / 2 + 50);
  EXPECT_EQ(a.y, dm->screenHeight / 2 - 200);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(b.height, 400);
  int labels = 0;
  for (const GuiLabel& l : gui(m.world()).drawn(m.world())) labels += l.text == "TeamA" || l.text == "TeamB";
  EXPECT_EQ(labels, 2);
  {
    WorldScope scope(m.world());
    // Ten units left of button A is still inside the group but on neither button. Such a click
    // returns false and must not choose a team, so the player stays dead for the next click.
    EXPECT_FALSE(dm->click(a.x - 10, a.y)) << "outside both buttons";
    EXPECT_TRUE(dm->click(b.x + 1, b.y + 1));
  }
  m.stepFrames(5);
  EXPECT_TRUE(c->IsAlive);
  // The match began with team 1, so a 2 here shows that the clicked button set the team.
  EXPECT_EQ(c->Team.get(), 2);
  EXPECT_FALSE(dm->buttonsShown());
}

// The deathmatch level uses the same controller type, so the missing DeathMatchMod is what tells
// this level apart.
TEST(TeamModes, TheSandboxStartsAtOnceWithNoRules) {
  test::HostedMatch m(levelOptions(content::kSandboxLevel));
  m.stepFrames(10);
  auto* sandbox = dynamic_cast<SandboxGamePlay*>(m.session().controller());
  ASSERT_NE(sandbox, nullptr);
  EXPECT_TRUE(Valkor::of(m.world()).gameManager->IsBattleStart);
  EXPECT_EQ(m.world().findObjectOfType<DeathMatchMod>(), nullptr);
  // A minute of game time leaves room for a zone or a plane to show up. Neither may write a line,
  // and the match may not end by itself.
  m.stepGameSeconds(60);
  EXPECT_EQ(m.linesOf("zone").size(), 0u);
  EXPECT_EQ(m.linesOf("plane").size(), 0u);
  EXPECT_FALSE(m.session().matchOver());
}

}  // namespace
}  // namespace valkor
