#include <gtest/gtest.h>

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "support/game_fixture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Every typed event prints as the line the program has always printed for it.
TEST(Timeline, TypedEventsPrintTheirLines) {
  struct Case {
    TimelineEvent event;
    std::string line;
  };
  const Case cases[] = {
      {events::Plain{"hud", "AliveText \"3 Alive\""}, "hud AliveText \"3 Alive\""},
      {events::BattleStart{}, "match battle start"},
      {events::Death{"戚谷", 40}, "match death \"戚谷\" rank 40"},
      {events::BattleEnd{"player"}, "match battle end winner \"player\""},
      {events::BattleEnd{}, "match battle end winner none"},
      {events::Killed{5}, "match killed rank 5"},
      {events::Won{}, "match won rank 1"},
      {events::Land{"饶千"}, "land 饶千"},
      {events::Hit{"player", 3, 97}, "hit player -3 hp 97"},
      {events::Kill{-1, "", "饶千"}, "kill -1 \"饶千\""},
      {events::Kill{7, "player", "饶千"}, "kill \"player\" \"饶千\""},
      {events::BotSpawned{"饶千"}, "bot \"饶千\" spawned"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(kindOf(c.event)) + " " + textOf(c.event), c.line);
  }
}

// Readers of either form see the same text; a typed reader gets the fields without parsing it.
TEST(Timeline, ReadersGetTheFieldsAndTheTextFormattedOnce) {
  test::TestWorld w;
  std::vector<std::string> texts;
  std::vector<events::Death> deaths;
  Timeline::of(w.world()).subscribe([&](std::string_view k, std::string_view t) { texts.push_back(std::string(k) + " " + std::string(t)); });
  Timeline::of(w.world()).subscribe([&](const TimelineEntry& e) {
    if (auto* d = e.as<events::Death>()) deaths.push_back(*d);
    EXPECT_EQ(e.text, textOf(e.event));
  });
  timeline(w.world(), events::Death{"a \"b\" rank 1", 2});
  timeline(w.world(), "panel", "Lose open");
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].name, "a \"b\" rank 1");
  EXPECT_EQ(deaths[0].rank, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"match death \"a \\\"b\\\" rank 1\" rank 2", "panel Lose open"}));
}

}  // namespace
}  // namespace valkor
