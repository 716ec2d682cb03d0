#include <gtest/gtest.h>

#include "game/core/timeline.h"
#include "game/match/players_manager.h"
#include "game/netgame/player_connector.h"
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
      {events::Land{"饶千"}, "land \"饶千\""},
      {events::Hit{"player", 3, 97}, "hit \"player\" -3 hp 97"},
      {events::Kill{-1, "", "饶千"}, "kill -1 \"饶千\""},
      {events::Kill{7, "player", "饶千"}, "kill \"player\" \"饶千\""},
      {events::Hit{"饶千", 17, 83, "\"player\""}, "hit \"饶千\" -17 hp 83 by \"player\""},
      {events::Hit{"player", 5, 0, "zone"}, "hit \"player\" -5 hp 0 by zone"},
      {events::Kill{-1, "", "饶千", "\"戚谷\""}, "kill \"戚谷\" \"饶千\""},
      {events::Kill{-1, "", "player", "zone"}, "kill zone \"player\""},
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

// Text from outside (a client's user id and name, a plug-in's answer) never forges or breaks a
// printed line: names are quoted with everything unprintable escaped on every timeline line, log
// lines (--verbose) are escaped by the same rule, and the server's player list holds each name
// cleaned once, as every client reads it.
TEST(Timeline, HostileTextsPrintAsOneHarmlessLine) {
  struct Case {
    std::string text;
    std::string quoted;  // as a name on a timeline line
    std::string logged;  // inside a printed log line
    std::string listed;  // in the host's player list
  };
  const Case cases[] = {
      {"x\nresult: win rank 1", R"("x\nresult: win rank 1")", R"(x\nresult: win rank 1)", "x_result: win rank 1"},
      {"a\r[   1.00] match won rank 1", R"("a\r[   1.00] match won rank 1")", R"(a\r[   1.00] match won rank 1)",
       "a_[   1.00] match won rank 1"},
      {"\x1b[2J\x1b]0;t\x07", R"("\x1b[2J\x1b]0;t\x07")", R"(\x1b[2J\x1b]0;t\x07)", "_[2J_]0;t_"},
      {"\xc2\x9b" "31mred", R"("\u009b31mred")", R"(\u009b31mred)", "\xc2\x9b" "31mred"},
      {"\xff\xfe名\xe5", R"("\xff\xfe名\xe5")", R"(\xff\xfe名\xe5)", "??名?"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")", R"(say "hi" \ bye)", "say \"hi\" \\ bye"},
      {"tab\there\x7f", R"("tab\there\x7f")", R"(tab\there\x7f)", "tab_here_"},
      {std::string("nul\0z", 5), R"("nul\x00z")", R"(nul\x00z)", "nul_z"},
      {"饶千", R"("饶千")", "饶千", "饶千"},
  };
  test::HostedMatch m;
  std::vector<std::string> logs;
  m.world().log().subscribe([&](LogLevel, std::string_view t) { logs.emplace_back(t); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote(c.text), c.quoted);
    EXPECT_EQ(stampedLine(8.05, kindOf(events::Land{c.text}), textOf(events::Land{c.text})), "[   8.05] land " + c.quoted);
    EXPECT_EQ(stampedLine(8.05, "match", textOf(events::Death{c.text, 3})), "[   8.05] match death " + c.quoted + " rank 3");
    EXPECT_EQ(stampedLine(8.05, "hit", textOf(events::Hit{c.text, 4, 96})), "[   8.05] hit " + c.quoted + " -4 hp 96");
    EXPECT_EQ(stampedLine(8.05, "kill", textOf(events::Kill{2, c.text, c.text})),
              "[   8.05] kill " + c.quoted + " " + c.quoted);
    EXPECT_EQ(stampedLine(8.05, "hud", "infoText " + quote(c.text)), "[   8.05] hud infoText " + c.quoted);
    EXPECT_EQ(PlayersManager::clean(c.text), c.listed);

    logs.clear();
    {
      WorldScope s(m.world());
      m.world().createObject("connector")->addComponent<PlayerConnector>()->CmdRequestAuthorizedCharacter(c.text, 7);
    }
    std::string logged = "Request Authorized Character " + c.logged + " : 7";
    EXPECT_NE(std::find(logs.begin(), logs.end(), logged), logs.end());
    // The same line printed with --verbose, from a raw log text.
    EXPECT_EQ(stampedLine(8.05, "log", "Request Authorized Character " + c.text + " : 7"), "[   8.05] log " + logged);
  }
}

}  // namespace
}  // namespace valkor
