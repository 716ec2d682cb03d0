/*
 * Checks the random names given to bots, where and how many bots the spawner puts into a match,
 * and how the target registry fills and refreshes its lists. The bot tests run a hosted match
 * built from minimal content with one spawner and one bot template, mostly through BotMatch.
 * Direct calls on game objects sit inside a WorldScope of that match's world. Lists and timers
 * move on when the match is stepped, so the order of asking, stepping and checking matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/core/valkor.h"
#include "game/character/character_system.h"
#include "game/bots/enemy_spawner.h"
#include "game/core/create_random_chinese_name.h"
#include "game/bots/ai_character_shooter_nav.h"
#include "game/bots/ai_manager.h"
#include "game/match/battle_royale_game_play.h"
#include "game/core/game_manager.h"
#include "engine/physics.h"
#include "support/game_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The pool's last character also stands elsewhere in the pool, so only the surname side of "the
// last entry is never drawn" can be seen from outside.
TEST(Names, TwoCharactersOrThreeWithSituNeverTheLastSurname) {
  const auto& surnames = CreateRandomChineseName::Surnames();
  const auto& given = CreateRandomChineseName::GivenNames();
  ASSERT_EQ(surnames.size(), 160u);
  ASSERT_EQ(given.size(), 527u);
  EXPECT_EQ(std::count(surnames.begin(), surnames.end(), "周"), 2);
  EXPECT_EQ(std::count(surnames.begin(), surnames.end(), "倪"), 2);
  Random r(4);
  std::set<std::string> firsts;
  bool sawSitu = false;
  // With about 159 drawable entries, an even draw brings up each one some 1250 times, so a surname
  // missing from the set by chance is practically ruled out.
  for (int i = 0; i < 200000; ++i) {
    std::string name = CreateRandomChineseName::GetChinessName(r);
    bool situ = name.rfind("司徒", 0) == 0;
    sawSitu |= situ;
    ASSERT_EQ(codePointCount(name), situ ? 3u : 2u) << name;
    ASSERT_NE(name.rfind("虞", 0), 0u) << "the last surname is never drawn";
    // These characters take three bytes each in UTF-8, so cutting the last three bytes removes the
    // one-character given name and leaves a surname of one or two characters.
    firsts.insert(name.substr(0, name.size() - 3));
  }
  EXPECT_TRUE(sawSitu);
  // 160 entries, less the last one, less one repeat for each of the two surnames listed twice: 160
  // - 1 - 2 = 157.
  EXPECT_EQ(firsts.size(), 157u) << "every surname but the last, the doubles counted once";
}

struct BotMatch : test::HostedMatch {
  explicit BotMatch(SessionOptions o = {}) : test::HostedMatch(o, content()) {}
  static ContentData content() {
    ContentData d = content::minimal();
    d.map.hasEnemySpawner = true;
    // Centre and full size of the area: a width of 60 around 0 gives x from -30 to 30, the bound
    // checked after the battle start.
    d.map.enemySpawner = {{0, 0, 0}, {60, 1, 60}};
    d.bots = {{"Bot", 120, "", false, {}}};
    return d;
  }
  EnemySpawner* spawner() { return world().findObjectOfType<EnemySpawner>(); }
};

TEST(Bots, TheMatchSpawnsNamedPeacefulBotsAtTheBattleStart) {
  SessionOptions o;
  o.players = 20;
  BotMatch m(o);
  m.startBattle();
  auto* br = m.controller();
  // The host's own player takes one of the 20 places, which leaves 19 for bots.
  ASSERT_EQ(br->AIs.size(), 19u);
  std::set<std::string> names;
  for (auto& bot : br->AIs) {
    ASSERT_TRUE(bot);
    auto* nav = bot->getComponent<AICharacterShooterNav>();
    EXPECT_FALSE(nav->Fighting);
    EXPECT_FALSE(nav->Name.empty());
    names.insert(nav->Name);
    EXPECT_EQ(bot->getComponent<CharacterSystem>()->NetID.get(), -1);
    EXPECT_NEAR(bot->transform.position().y, 0, 1e-3) << "dropped onto the ground";
    EXPECT_LE(std::abs(bot->transform.position().x), 30.f);
  }
  // Names are drawn at random and may repeat, so the 19 bots need not have 19 different ones.
  EXPECT_GT(names.size(), 15u);
  EXPECT_EQ(m.linesOf("bot").size(), 19u);
  WorldScope s(m.world());
  br->EquipItemAI();
  for (auto& bot : br->AIs) EXPECT_TRUE(bot->getComponent<AICharacterShooterNav>()->Fighting);
}

TEST(Bots, TheSpawnerKeepsNoMoreThanItsMaximumAlive) {
  BotMatch m;
  m.stepFrames(2);
  WorldScope s(m.world());
  EnemySpawner* sp = m.spawner();
  sp->MaxObject = 9;
  for (int i = 0; i < 9; ++i) ASSERT_NE(sp->Spawn(), nullptr);
  GameManager* gm = Valkor::of(m.world()).gameManager.get();
  gm->BotNumber = 39;
  auto* br = m.controller();
  // The nine bots already alive count towards the limit, which here follows the bot number of 39
  // and not the 9 set above. So 39 - 9 = 30 bots spawn, while AIs still gets 39 entries, the
  // unfilled ones at its end.
  br->SpawnAI();
  ASSERT_EQ(br->AIs.size(), 39u);
  int spawned = 0;
  for (size_t i = 0; i < br->AIs.size(); ++i) {
    if (br->AIs[i]) ++spawned;
    if (i >= 30) {
      EXPECT_FALSE(br->AIs[i]) << "the last nine are empty";
    }
  }
  EXPECT_EQ(spawned, 30);
  EXPECT_EQ(sp->AliveCount(), 39);
}

// Bots dropped on one point stand on the ground (or a crate), never on the bots dropped before.
TEST(Bots, BotsSpawnedOnOnePointStandOnTheGroundNotOnEachOther) {
  for (bool crate : {false, true}) {
    SCOPED_TRACE(crate ? "on a crate" : "on open ground");
    ContentData d = BotMatch::content();
    d.map.enemySpawner = {{5, 0, 5}, {0, 1, 0}};  // an area of one point
    test::HostedMatch m({}, d);
    m.stepFrames(2);
    WorldScope s(m.world());
    if (crate) {
      SceneObject* box = m.world().createObject("crate");
      box->transform.localPosition = {5, 1, 5};
      // Centred at height 1 and 2 high, the box has its top at 2, the height the bots must stand
      // at.
      box->addComponent<BoxCollider>()->size = {4, 2, 4};
    }
    auto* sp = m.world().findObjectOfType<EnemySpawner>();
    sp->MaxObject = 5;
    for (int i = 0; i < 5; ++i) {
      SceneObject* bot = sp->Spawn();
      ASSERT_NE(bot, nullptr);
      EXPECT_NEAR(bot->transform.position().y, crate ? 2.f : 0.f, 1e-3) << "bot " << i;
    }
  }
}

TEST(Bots, TargetListsFollowTheModeRule) {
  for (ModelState mode : {ModelState::OrdinaryEas, ModelState::AloneEas}) {
    SessionOptions o;
    o.mode = mode;
    BotMatch m(o);
    m.stepFrames(3);
    m.addCharacter({5, 0, 5}, 80, "weak");
    WorldScope s(m.world());
    AIManager* ai = Valkor::of(m.world()).aiManager.get();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->FindTargetTag("Player"), nullptr) << "the first request creates the list";
    m.stepGameSeconds(0.2);
    TargetCollector* list = ai->FindTargetTag("Player");
    ASSERT_NE(list, nullptr);
    // The list is filled by a refresh and not by the request, so time has to pass after asking.
    // 0.2 s spans at least one refresh at the default interval of 0.1 s.
    m.stepGameSeconds(0.2);
    // The player's character (HPmax 100) and the weak one (80).
    size_t expect = mode == ModelState::AloneEas ? 1u : 2u;
    EXPECT_EQ(list->Targets.size(), expect) << toString(mode);
  }
}

TEST(Bots, ARefreshIntervalOfZeroOrLessCountsAsTheDefault) {
  BotMatch m;
  m.stepFrames(3);
  WorldScope s(m.world());
  AIManager* ai = Valkor::of(m.world()).aiManager.get();
  ai->UpdateInterval = 0;
  ai->FindTargetTag("Player");
  // Counts the frames until timeTmp changes, which marks a refresh, and gives up after 60. It asks
  // for the tag before each frame so that the list stays in demand while it waits.
  auto nextRefresh = [&] {
    float last = ai->timeTmp;
    int frames = 0;
    for (; frames < 60 && ai->timeTmp == last; ++frames) {
      ai->FindTargetTag("Player");
      m.stepFrames(1);
    }
    return frames;
  };
  // This first call starts somewhere inside an interval, so its count is thrown away. The second
  // starts right at a refresh and measures a whole interval: 0.1 s is 6 frames at 60 a second.
  nextRefresh();
  int frames = nextRefresh();
  EXPECT_EQ(ai->TargetTypeCount, 1);
  EXPECT_GE(frames, 6) << "refreshed every 0.1 s, not every frame";
}

}  // namespace
}  // namespace valkor
