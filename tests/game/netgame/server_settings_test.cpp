// The dedicated server's settings: declared tunables, file < environment < flag, every value
// checked wherever it comes from.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "game/netgame/dedicated_manager.h"
#include "game/netgame/server_log.h"
#include "game/netgame/server_settings.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using namespace tunable;

// The unnamed stream is destroyed at the end of its statement, so the text is flushed and the file
// closed before the path is returned and a reader opens it. Opening truncates, which lets a test
// write several texts under one name.
std::string write(const test::TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = (dir / name).string();
  std::ofstream(path) << text;
  return path;
}

// The returned function keeps a reference to the map, so the map must outlive it. The pointers it
// hands out point into the map's strings. An unset variable gives null, as getenv does, which
// keeps it apart from one set to an empty text.
std::function<const char*(const char*)> environment(const std::map<std::string, std::string>& env) {
  return [&env](const char* n) -> const char* {
    auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// Precedence comes from the order of the calls: a later source overwrites what it names and leaves
// the rest. MinimumPlayer goes from 1 (default) to 3 (file), 5 (environment) and 2 (assignment),
// while UpdateTime keeps the file's 0.5 to the end.
TEST(ServerSettings, TheFileTheEnvironmentAndFlagsOverrideInThatOrder) {
  test::TempDir dir;
  Tunables s = serverSettings();
  EXPECT_EQ(s.getInt(kMinimumPlayer), 1);
  EXPECT_TRUE(s.on(kAutoRestart));
  EXPECT_EQ(s.text(kServerName), "Valkor BG dedicated server");
  // The "comment" entry matches no setting and still gives no error, unlike an unknown name passed
  // to assign.
  auto errors = s.readSettingsFile(write(dir, "server.json",
                                         R"({"comment": "x", "MinimumPlayer": 3, "UpdateTime": 0.5, "AutoRestart": false,
                                             "ServerName": "Arena", "BotNumber": 9, "LogLineSize": -4})"));
  // The streamed part is evaluated on failure alone, so errors[0] is not read while the list is
  // empty.
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(s.getInt(kMinimumPlayer), 3);
  EXPECT_DOUBLE_EQ(s.get(kUpdateTime), 0.5);
  EXPECT_FALSE(s.on(kAutoRestart));
  EXPECT_EQ(s.text(kServerName), "Arena");

  EXPECT_EQ(s.variableOf(kMinimumPlayer), "VALKOR_SERVER_MINIMUMPLAYER");
  std::map<std::string, std::string> env = {{"VALKOR_SERVER_MINIMUMPLAYER", "5"},
                                            {"VALKOR_SERVER_BOTNUMBER", "12"},
                                            {"VALKOR_SERVER_SERVERPASSWORD", "s3cret"},
                                            {"VALKOR_SERVER_AUTORESTART", "1"}};
  errors = s.readEnvironment(environment(env));
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(s.getInt(kMinimumPlayer), 5);
  EXPECT_EQ(s.getInt(kBotNumber), 12);
  // The file had turned this off, so "1" must be accepted as a spelling of true.
  EXPECT_TRUE(s.on(kAutoRestart));
  EXPECT_DOUBLE_EQ(s.get(kUpdateTime), 0.5) << "not in the environment: the file's value";

  EXPECT_TRUE(s.assign("MinimumPlayer=2").empty());
  EXPECT_TRUE(s.assign("ServerName= Two words ").empty());
  EXPECT_EQ(s.getInt(kMinimumPlayer), 2);
  EXPECT_EQ(s.text(kServerName), " Two words ") << "a text is taken as it stands";

  test::TestWorld tw;
  SceneObject* o = tw->createObject("d");
  auto* d = o->addComponent<DedicatedManager>();
  d->setEnabled(false);
  auto* log = o->addComponent<ServerLog>();
  // The components receive values from three sources at once: MinimumPlayer from the assignment,
  // BotNumber and the password from the environment, UpdateTime from the file. The third argument
  // may be null.
  applyServerSettings(s, d, nullptr, log);
  EXPECT_EQ(d->MinimumPlayer, 2);
  EXPECT_EQ(d->BotNumber, 12);
  EXPECT_TRUE(d->AutoRestart);
  EXPECT_EQ(d->ServerPassword, "s3cret");
  EXPECT_FLOAT_EQ(d->UpdateTime, 0.5f);
  EXPECT_FLOAT_EQ(log->linesize, -4) << "the log counts 0 or less as 20 itself";
}

TEST(ServerSettings, BadValuesAreRefusedAndThePreviousOnesStay) {
  struct Case {
    const char* assignment;
    const char* error;  // part of the message
  } cases[] = {{"MinimumPlayer=-1", "outside 0 to 64"},    {"MinimumPlayer=65", "outside"},
               {"MinimumPlayer=two", "is not a number"},   {"MinimumPlayer=1.5", "is not a whole number"},
               {"UpdateTime=nan", "is not a number"},      {"UpdateTime=inf", "is not a number"},
               {"UpdateTime=-2", "outside"},               {"AutoRestart=yes", "is not true or false; keeping true"},
               {"BotNumber=60", "outside 0 to 59"},        {"Nope=1", "unknown tunable \"Nope\""},
               {"MaxConnections=0", "outside"},            {"MinimumPlayer=", "is not a number"},
               {"MinimumPlayer", "not of the form name=value"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    Tunables s = serverSettings();
    // The copy is taken before the assignment and must be independent of it, or the comparison
    // below would hold whatever assign did.
    Tunables before = s;
    auto errors = s.assign(c.assignment);
    // Stops this test before errors[0] is read if the list is empty, and also fails if one bad
    // value is reported twice.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    // Compares the other settings too, since a refused assignment must not disturb a neighbour.
    for (const TunableDef* d : s.defs()) EXPECT_EQ(s.get(*d), before.get(*d)) << d->name;
  }

  // A file: each bad entry is named with the file; the good ones are read (the server refuses to
  // start on any error, so it never runs on a half-read file). A password is never repeated.
  test::TempDir dir;
  Tunables s = serverSettings();
  auto errors = s.readSettingsFile(
      write(dir, "a.json", R"({"MinimumPlayer": 4, "BotNumber": "many", "ServerPassword": 1234, "Online": "no"})"));
  // Three of the four entries have the wrong type; MinimumPlayer is good and is taken in spite of
  // them.
  ASSERT_EQ(errors.size(), 3u);
  std::string all;
  for (const std::string& e : errors) {
    // rfind with start position 0 can match at the very beginning alone, so this is a prefix test.
    EXPECT_EQ(e.rfind((dir / "a.json").string() + ": ", 0), 0u) << e;
    all += e + "\n";
  }
  for (const char* part : {"BotNumber: not a number; keeping 1", "ServerPassword: not a text", "Online: not true or false"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
  EXPECT_EQ(all.find("1234"), std::string::npos) << all;
  EXPECT_EQ(s.getInt(kMinimumPlayer), 4);
  // The same settings object goes through three files: a root that is not an object, a cut-off
  // text and a value of the wrong type. Each adds one error, and the 4 read earlier must survive
  // them.
  for (const char* text : {"[1, 2]", "{", R"({"MinimumPlayer": [1]})"})
    EXPECT_EQ(s.readSettingsFile(write(dir, "b.json", text)).size(), 1u) << text;
  // A file that cannot be opened counts as an error, not as an empty set of settings.
  EXPECT_EQ(s.readSettingsFile((dir / "missing.json").string()).size(), 1u);
  EXPECT_EQ(s.getInt(kMinimumPlayer), 4);

  // The environment: a bad variable is named, and its value is not taken.
  std::map<std::string, std::string> env = {{"VALKOR_SERVER_MINIMUMPLAYER", "6"},
                                            {"VALKOR_SERVER_RESTARTTIME", "soon"}};
  // The good variable is taken although the other is refused, so MinimumPlayer moves from 4 to 6.
  // The message carries both the variable's name and the setting's.
  errors = s.readEnvironment(environment(env));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("VALKOR_SERVER_RESTARTTIME: RestartTime: \"soon\" is not a number; keeping 5"),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(s.getInt(kMinimumPlayer), 6);
}

TEST(ServerSettings, HelpListsEverySettingWithItsDefaultBoundsAndVariable) {
  Tunables settings = serverSettings();
  std::string help = settings.help();
  for (const TunableDef* d : settings.defs()) {
    // The opening parenthesis ties the match to the setting's own entry, since the bare name could
    // also occur in a description.
    EXPECT_NE(help.find(std::string(d->name) + " ("), std::string::npos) << d->name;
    EXPECT_NE(help.find("$" + settings.variableOf(*d)), std::string::npos) << d->name;
    EXPECT_NE(help.find(d->help), std::string::npos) << d->name;
    // Every default passes its own checks.
    Tunables fresh = serverSettings();
    std::string error;
    // set takes text, so the default is first spelled as a user would type it. A switch keeps its
    // default as a number, and 0 has to become "false" here because a switch is checked as true or
    // false.
    std::string text = d->kind == TunableKind::Text     ? std::string(d->defaultText)
                       : d->kind == TunableKind::Switch ? std::string(d->defaultValue != 0 ? "true" : "false")
                                                        : fmt::format("{}", d->defaultValue);
    EXPECT_TRUE(fresh.set(d->name, text, error)) << d->name << ": " << error;
  }
  // The whole entry is checked once for each kind. A number shows its unit and bounds, a switch
  // shows its two words, and a text shows its default in quotes.
  EXPECT_NE(help.find("MinimumPlayer (players, default 1, 0 to 64; $VALKOR_SERVER_MINIMUMPLAYER)"), std::string::npos)
      << help;
  EXPECT_NE(help.find("AutoRestart (default true, true or false;"), std::string::npos) << help;
  EXPECT_NE(help.find("ServerName (default \"Valkor BG dedicated server\";"), std::string::npos) << help;
}

}  // namespace
}  // namespace valkor
