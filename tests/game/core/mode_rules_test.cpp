#include "game/core/mode_rules.h"

#include <gtest/gtest.h>

#include "game/bots/ai_manager.h"
#include "game/character/damage_manager.h"
#include "game/core/valkor.h"
#include "game/match/battle_royale_game_play.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

// One match per row: what the chosen mode, difficulty and size change across the match flow, the
// bot population and the damage rules, and the events it starts with. Phase 0 of the fixture
// waits 30 s.
TEST(ModeRules, EachChoiceChangesZoneTargetsCapAndStartEventsTogether) {
  struct Case {
    const char* name;
    ModelState mode;
    int players;
    float zoneFirst;                // phase 0's waiting time after the start
    size_t targets;                 // of the player's character (HPmax 100) and one with 80
    int hpAfterHit;                 // a 30-point hit on a fresh HPmax-100 object
    std::vector<std::string> begin; // the start events: id, parameter, word
  };
  const Case cases[] = {
      {"Rozi Riverez difficult 60", ModelState::AloneDif, 60, 120.f, 1, 92,
       {"level_begin 0 0", "level_begin_1 60 difficult"}},
      {"Classic easy 20", ModelState::OrdinaryEas, 20, 30.f, 2, 96, {"level_begin 0 0", "level_begin_0 20 easy"}},
      {"Rozi Riverez easy 40", ModelState::AloneEas, 40, 105.f, 1, 96,
       {"level_begin 0 0", "level_begin_1 40 easy"}},
      {"outside the table", static_cast<ModelState>(6), 60, 30.f, 0, 70, {"level_begin 0 0"}},
  };
  for (const Case& c : cases) {
    SessionOptions o;
    o.mode = c.mode;
    o.players = c.players;
    test::HostedMatch m(o);
    m.stepFrames(3);
    auto* br = m.controller();
    ASSERT_NE(br, nullptr) << c.name;
    EXPECT_FLOAT_EQ(br->DeadAreas[0].Time, c.zoneFirst) << c.name;

    std::vector<std::string> begin;
    for (auto& call : m.plugin().callsTo("getGameProgress"))
      if (call.args[0].rfind("level_begin", 0) == 0) begin.push_back(call.args[0] + " " + call.args[1] + " " + call.args[2]);
    EXPECT_EQ(begin, c.begin) << c.name;

    m.addCharacter({5, 0, 5}, 80, "weak");
    {
      WorldScope s(m.world());
      AIManager* ai = Valkor::of(m.world()).aiManager.get();
      ASSERT_NE(ai, nullptr);
      ai->FindTargetTag("Player");
    }
    m.stepGameSeconds(0.2);
    {
      WorldScope s(m.world());
      TargetCollector* list = Valkor::of(m.world()).aiManager->FindTargetTag("Player");
      ASSERT_NE(list, nullptr);
      m.stepGameSeconds(0.2);
      // Outside the table the lists are left as they were: never filled.
      EXPECT_EQ(list->Targets.size(), c.targets) << c.name;

      auto* dm = m.world().createObject("thing")->addComponent<DamageManager>();
      dm->DestroyOnDead = false;
      dm->ApplyDamage(30, vec3::up(), -1, 0);
      EXPECT_EQ(int(dm->HP.get()), c.hpAfterHit) << c.name;
    }
  }
}

TEST(ModeRules, StoredChoicesOutsideTheirRangesReadAsTheDefaults) {
  struct Case {
    int stored;
    ModelState mode;
    int bots;
  };
  const Case cases[] = {{0, ModelState::OrdinaryEas, 39}, {5, ModelState::AloneDif, 39}, {6, ModelState::OrdinaryEas, 39},
                        {-1, ModelState::OrdinaryEas, 39}, {19, ModelState::OrdinaryEas, 19},
                        {59, ModelState::OrdinaryEas, 59}, {20, ModelState::OrdinaryEas, 39}};
  for (const Case& c : cases) {
    EXPECT_EQ(ModeRules::storedMode(c.stored), c.mode) << c.stored;
    EXPECT_EQ(ModeRules::storedSize(c.stored).bots, c.bots) << c.stored;
  }
  // A size that is none of the three never stops the zone: the phases keep their times.
  EXPECT_EQ(ModeRules::zoneFactor(ModelState::AloneOrd, 20), 1.f);
  EXPECT_EQ(ModeRules::zoneFactor(ModelState::OrdinaryDif, 59), 1.f);
  EXPECT_FALSE(ModeRules::perHitCap(static_cast<ModelState>(-1)));
}

}  // namespace
}  // namespace valkor
