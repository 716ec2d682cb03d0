/*
 * These tests shorten the phases of the safe zone and check its whole cycle: waiting, closing,
 * moving on to the next phase, and staying at the last one. A small match type puts the given
 * phases into the content and starts the battle with a second character, since a lone player would
 * win and freeze the time. The tests then step game time past each change and compare the
 * controller's phase, radius and damage, or the health of characters placed around the boundary.
 * The last test checks that a joined client follows the same phases.
 */
#include <gtest/gtest.h>

#include "game/core/valkor.h"
#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/ui/player_hud_canvas.h"
#include "game/match/battle_royale_game_play.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

// The arguments are the waiting time, the closing time, the radius and the damage per tick. Phases
// without a damage value do no harm, which keeps the characters alive in tests about timing.
DeadArea phase(float time, float escape, float radius, uint8_t damage = 0) {
  DeadArea a;
  a.Time = time;
  a.EscapeTime = escape;
  a.Radius = radius;
  a.Damage = damage;
  return a;
}

// A match whose zone phases are `phases`, with a second character so that the battle goes on.
struct ZoneMatch : test::HostedMatch {
  // The base class is built from the altered content before the body runs, which is why the helper
  // that makes it is static. The second character stands at the scene's centre with 250 health.
  explicit ZoneMatch(std::vector<DeadArea> phases) : test::HostedMatch({}, content(std::move(phases))) {
    startBattle();
    other = addCharacter({10, 0, 20}, 250, "other");
  }
  static ContentData content(std::vector<DeadArea> phases) {
    ContentData d = content::minimal();
    // Each zone table gets the same phases, so it does not matter which of them the match reads.
    for (auto& z : d.zones) z = phases;
    return d;
  }
  BattleRoyaleGamePlay& br() { return *controller(); }
  double sinceStart() { return world().time().time - br().timeAreaTmp; }
  CharacterSystem* other = nullptr;
};

// Phase 0 takes 30 s of waiting and 10 s of closing, so phase 1 begins at 40, closes from 60 and
// ends at 70. The checks lie half a second or a second past each change, which leaves room for
// frame rounding.
TEST(Zone, PhasesWaitThenCloseThenTheNextBegins) {
  ZoneMatch m({phase(30, 10, 80), phase(20, 10, 40, 5), phase(0, 5, 10, 8)});
  BattleRoyaleGamePlay& br = m.br();
  struct Step {
    double at;  // game seconds after the battle started
    int area;
    bool escaping;
  };
  const Step steps[] = {
      {29.5, 0, false},  // phase 0 waits its 30 s
      {30.5, 0, true},   // then closes for 10 s
      {40.5, 1, false},  // phase 1 begins
      {61.0, 1, true},   // its 20 s are over
      {71.0, 2, true},   // phase 2 has Time 0: it closes in its first frame
  };
  double start = m.world().time().time;
  for (const Step& s : steps) {
    // The amount to step is worked out from the start time on each round, so small overshoots do
    // not add up over the 71 seconds.
    m.stepGameSeconds(start + s.at - m.world().time().time);
    EXPECT_EQ(br.currentArea, s.area) << "at " << s.at;
    EXPECT_EQ(br.isEscape, s.escaping) << "at " << s.at;
  }
  // The last phase now sets the radius and the damage. A new circle that fits inside the old one
  // can move its centre by at most the difference of the radii: 40 from 80 to 40 and 30 from 40 to
  // 10, together the 70 allowed below.
  EXPECT_FLOAT_EQ(br.Radius, 10);
  EXPECT_EQ(int(br.currentAreaDamage), 8);
  // The new centres stay inside the old circles.
  EXPECT_LE(distance(br.CentreArea.get(), vec3{10, 0, 20}), 80 - 10 + 1e-3);
  m.stepGameSeconds(10);
  EXPECT_EQ(br.currentArea, 2) << "the last phase stays";
  EXPECT_EQ(m.count("zone final circle closed"), 1);
}

// With a closing time of 0, phase 0 is over after its single second. Phase 1 is the last and
// closes at second 6, where the progress must jump to 1 and not be computed as elapsed time over
// zero.
TEST(Zone, APhaseWithoutClosingTimeClosesAtOnce) {
  ZoneMatch m({phase(1, 0, 80), phase(5, 0, 40, 5)});
  m.stepGameSeconds(1.2);
  EXPECT_EQ(m.br().currentArea, 1);
  m.stepGameSeconds(5.2);
  EXPECT_FLOAT_EQ(m.br().LerpValue, 1.f) << "no division by zero";
}

// The first phase waits 95 s, so the warnings fall at seconds 35, 45 and so on up to 85. Stopping
// at 94 stays inside the phase, and the list must hold no warning earlier than 60 seconds before
// the narrowing.
TEST(Zone, WarningsComeEveryTenSecondsInTheLastMinute) {
  ZoneMatch m({phase(95, 10, 80), phase(60, 10, 40)});
  m.stepGameSeconds(94);
  std::vector<std::string> warnings;
  for (auto& l : m.linesOf("broadcast"))
    if (l.find("seconds until the safe zone Narrows") != std::string::npos) warnings.push_back(l);
  EXPECT_EQ(warnings, (std::vector<std::string>{"\"60 seconds until the safe zone Narrows\" 3s",
                                                "\"50 seconds until the safe zone Narrows\" 3s",
                                                "\"40 seconds until the safe zone Narrows\" 3s",
                                                "\"30 seconds until the safe zone Narrows\" 3s",
                                                "\"20 seconds until the safe zone Narrows\" 3s",
                                                "\"10 seconds until the safe zone Narrows\" 3s"}));
}

TEST(Zone, OutsideTheBoundaryCostsOneTickASecondAndExactlyOnItNothing) {
  // Phase 0 is over after 2 s. Phase 1 then waits 1000 s, so the boundary stands still while the
  // damage is measured.
  ZoneMatch m({phase(1, 1, 80), phase(1000, 1, 50, 5)});
  m.stepGameSeconds(3);
  BattleRoyaleGamePlay& br = m.br();
  ASSERT_EQ(br.currentArea, 1);
  ASSERT_TRUE(br.lastDeadArea);
  WorldScope s(m.world());
  SceneObject* boundary = br.lastDeadArea.get();
  vec3 c = boundary->transform.position();
  // The boundary's scale is a diameter, so half of it is the distance from the centre to the edge.
  float half = boundary->transform.localScale.x / 2;
  CharacterSystem* onEdge = m.addCharacter(c + vec3{half, 0, 0}, 150, "edge");
  CharacterSystem* outside = m.addCharacter(c + vec3{half + 5, 0, 0}, 150, "outside");
  // Standing over the centre, this character is inside by its ground position. It loses health
  // because the distance counts height as well.
  CharacterSystem* above = m.addCharacter(c + vec3{0, half + 20, 0}, 150, "above");
  above->getComponent<CharacterMotor>()->setEnabled(false);  // stays in the air
  m.stepGameSeconds(10.05);
  EXPECT_EQ(int(onEdge->HP), 150) << "exactly on the boundary takes nothing";
  // Ten seconds outside at 5 a tick: about 50, and never two ticks within a second.
  EXPECT_GE(150 - int(outside->HP), 45);
  // The margin of 5 on either side is one tick more or less than the ten expected, depending on
  // where the first tick falls in the interval.
  EXPECT_LE(150 - int(outside->HP), 55);
  EXPECT_LT(int(above->HP), 150) << "high above the centre is outside";
}

TEST(Zone, TheFinalCircleKeepsItsBite) {
  // The last radius is 0, so a character away from the final centre is outside. The two phases
  // take 4 s in all, and the circle is closed at 4.5.
  ZoneMatch m({phase(1, 1, 80), phase(1, 1, 0, 10)});
  m.stepGameSeconds(4.5);
  ASSERT_EQ(m.count("zone final circle closed"), 1);
  // Health is read after the closing, so the loss measured below belongs to the time after the
  // last phase has finished.
  int before = m.other->HP;
  m.stepGameSeconds(3);
  EXPECT_LT(int(m.other->HP), before) << "stragglers outside the last circle still lose health";
}

// Phase 1 begins at second 2, so a single phase change has happened by 2.5. The menu has then
// opened twice, once before the battle and once for the phase.
TEST(Zone, ANewPhaseOffersTheSupplyPackage) {
  ZoneMatch m({phase(1, 1, 80), phase(100, 1, 40)});
  m.stepGameSeconds(2.5);
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  EXPECT_EQ(hud->count, 1);
  EXPECT_EQ(m.count("panel InGameMenu open"), 2) << "the last-chance offer, then the phase's";
}

TEST(Zone, ClientsLearnThePhaseByTheCallAndTheStateOnceASecond) {
  // The second phase closes over 4 s, long enough for several state updates. The third begins
  // after 1 + 1 + 1 + 4 = 7 s, well within the 12 s stepped here.
  const std::vector<DeadArea> phases{phase(1, 1, 80), phase(1, 4, 40), phase(100, 1, 20)};
  ZoneMatch host(phases);
  test::JoinedClient client(host, ZoneMatch::content(phases));
  std::vector<float> lerps;
  for (int f = 0; f < 60 * 12; ++f) {
    client.stepBoth(1);
    auto* c = dynamic_cast<BattleRoyaleGamePlay*>(client.session().controller());
    // The controller is null until the client has joined and loaded its scene. Repeated values are
    // skipped, so the list holds each step the client saw and not one entry per frame.
    if (c && (lerps.empty() || lerps.back() != c->LerpValue)) lerps.push_back(c->LerpValue);
  }
  auto* copy = dynamic_cast<BattleRoyaleGamePlay*>(client.session().controller());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->currentArea, 2) << "learnt from the call";
  EXPECT_EQ(copy->CentreArea.get(), host.br().CentreArea.get());
  EXPECT_FLOAT_EQ(copy->Radius, 20);
  // Four seconds of shrinking change the host's value every frame; the client sees it in steps of
  // about a second.
  EXPECT_GE(lerps.size(), 3u);
  // An upper limit is needed as well as a lower one. If the value were sent each frame, four
  // seconds of closing would leave about 240 entries.
  EXPECT_LE(lerps.size(), 8u);
}

}  // namespace
}  // namespace valkor
