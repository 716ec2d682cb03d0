// The dedicated server's settings: one table, file < environment < flag, every value checked
// wherever it comes from.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "game/netgame/dedicated_manager.h"
#include "game/netgame/server_settings.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace valkor {
namespace {

std::string write(const test::TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = (dir / name).string();
  std::ofstream(path) << text;
  return path;
}

TEST(ServerSettings, TheFileTheEnvironmentAndFlagsOverrideInThatOrder) {
  test::TempDir dir;
  ServerSettings s;
  EXPECT_EQ(s.integer("MinimumPlayer"), 1);
  EXPECT_TRUE(s.flag("AutoRestart"));
  std::string error;
  ASSERT_TRUE(s.loadFile(write(dir, "server.json",
                               R"({"comment": "x", "MinimumPlayer": 3, "UpdateTime": 0.5, "AutoRestart": false,
                                   "ServerName": "Arena", "BotNumber": 9})"),
                         error))
      << error;
  EXPECT_EQ(s.integer("MinimumPlayer"), 3);
  EXPECT_DOUBLE_EQ(s.number("UpdateTime"), 0.5);
  EXPECT_FALSE(s.flag("AutoRestart"));
  EXPECT_EQ(s.text("ServerName"), "Arena");

  std::map<std::string, std::string> env = {{"VALKOR_SERVER_MINIMUMPLAYER", "5"}, {"VALKOR_SERVER_BOTNUMBER", "12"}};
  ASSERT_TRUE(s.loadEnvironment(
      [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      error))
      << error;
  EXPECT_EQ(s.integer("MinimumPlayer"), 5);
  EXPECT_EQ(s.integer("BotNumber"), 12);
  EXPECT_DOUBLE_EQ(s.number("UpdateTime"), 0.5) << "not in the environment: the file's value";

  ASSERT_TRUE(s.set("MinimumPlayer", "2", error)) << error;
  EXPECT_EQ(s.integer("MinimumPlayer"), 2);

  test::TestWorld tw;
  auto* d = tw->createObject("d")->addComponent<DedicatedManager>();
  d->setEnabled(false);
  s.applyTo(d, nullptr, nullptr);
  EXPECT_EQ(d->MinimumPlayer, 2);
  EXPECT_EQ(d->BotNumber, 12);
  EXPECT_FALSE(d->AutoRestart);
  EXPECT_EQ(d->ServerName, "Arena");
}

TEST(ServerSettings, BadValuesAreRefusedAndThePreviousOnesStay) {
  ServerSettings s;
  std::string error;
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"MinimumPlayer", "-1"},  {"MinimumPlayer", "65"}, {"MinimumPlayer", "two"}, {"MinimumPlayer", "1.5"},
               {"UpdateTime", "nan"},     {"UpdateTime", "inf"},   {"UpdateTime", "-2"},     {"AutoRestart", "yes"},
               {"BotNumber", "60"},       {"Nope", "1"},           {"MaxConnections", "0"},  {"MinimumPlayer", ""}};
  for (const Case& c : cases) {
    ServerSettings before = s;
    EXPECT_FALSE(s.set(c.name, c.value, error)) << c.name << "=" << c.value;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(s.number(c.name), before.number(c.name));
  }

  // A file with one bad entry changes nothing; a file that is not an object is refused.
  test::TempDir dir;
  EXPECT_FALSE(s.loadFile(write(dir, "a.json", R"({"MinimumPlayer": 4, "BotNumber": "many"})"), error));
  EXPECT_EQ(s.integer("MinimumPlayer"), 1);
  EXPECT_NE(error.find("BotNumber"), std::string::npos);
  EXPECT_FALSE(s.loadFile(write(dir, "b.json", "[1, 2]"), error));
  EXPECT_FALSE(s.loadFile(write(dir, "c.json", "{"), error));
  EXPECT_FALSE(s.loadFile((dir / "missing.json").string(), error));
  EXPECT_FALSE(s.loadFile(write(dir, "d.json", R"({"MinimumPlayer": [1]})"), error));

  // The environment: a bad variable is named, and nothing of it is taken.
  EXPECT_FALSE(s.loadEnvironment(
      [](const char* n) -> const char* {
        std::string name = n;
        if (name == "VALKOR_SERVER_MINIMUMPLAYER") return "4";
        if (name == "VALKOR_SERVER_RESTARTTIME") return "soon";
        return nullptr;
      },
      error));
  EXPECT_NE(error.find("VALKOR_SERVER_RESTARTTIME"), std::string::npos);
  EXPECT_EQ(s.integer("MinimumPlayer"), 1);
}

TEST(ServerSettings, HelpListsEverySettingWithItsDefaultBoundsAndVariable) {
  std::string help = ServerSettings::helpText();
  for (const ServerSetting& s : serverSettingTable()) {
    EXPECT_NE(help.find(std::string("  ") + s.name), std::string::npos) << s.name;
    EXPECT_NE(help.find(ServerSettings::environmentName(s.name)), std::string::npos) << s.name;
    EXPECT_NE(help.find(s.help), std::string::npos) << s.name;
    // Every default passes its own checks.
    ServerSettings fresh;
    std::string error;
    EXPECT_TRUE(fresh.set(s.name, s.defaultValue, error)) << s.name << ": " << error;
  }
  EXPECT_NE(help.find("MinimumPlayer (players): default \"1\", 0 to 64"), std::string::npos) << help;
}

}  // namespace
}  // namespace valkor
