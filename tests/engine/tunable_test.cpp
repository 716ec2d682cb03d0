// Tunables: one declaration each, one assignment path for settings files, environment and flags.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/tunable.h"

namespace valkor {
namespace {

// The numbers are the default, the lowest and the highest value, between the unit and the help
// text. The last flag of kPeers restricts it to whole numbers; kLimit leaves it out and takes 2.5.
constexpr TunableDef kLimit{"test.limit", "score", 20, 1, 100, "a bounded number"};
constexpr TunableDef kPeers{"test.peers", "peers", 8, 1, 64, "a whole number", true};

struct AssignCase {
  const char* text;
  double limit;  // the value after the assignment
  const char* error;  // part of the message, or empty for accepted
};

// Every source goes through the same rule: a clear error and the previous value kept.
TEST(Tunables, AssignmentsFromEverySourceKeepThePreviousValueWhenRefused) {
  // Both bounds belong to the range, so 100 is accepted and 101 refused. Spaces around the name
  // and the value are ignored.
  const AssignCase cases[] = {
      {"test.limit=50", 50, ""},
      {" test.limit = 2.5 ", 2.5, ""},
      {"test.limit=100", 100, ""},
      {"test.limit=101", 20, "test.limit: 101 is outside 1 to 100 score; keeping 20"},
      {"test.limit=0", 20, "outside 1 to 100"},
      {"test.limit=-3", 20, "outside"},
      {"test.limit=abc", 20, "\"abc\" is not a number; keeping 20"},
      {"test.limit=12abc", 20, "is not a number"},
      {"test.limit=", 20, "is not a number"},
      {"test.limit=nan", 20, "is not a number"},
      {"test.limit=inf", 20, "is not a number"},
      {"test.limit", 20, "not of the form name=value"},
      {"test.other=3", 20, "unknown tunable \"test.other\""},
  };
  for (const AssignCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A new set for each case, so the value kept after a refusal is the default of 20 and not one
    // left by an earlier row.
    Tunables t({&kLimit, &kPeers});
    auto errors = t.assign(c.text);
    EXPECT_EQ(t.get(kLimit), c.limit);
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
  Tunables t({&kLimit, &kPeers});
  EXPECT_EQ(t.assign("test.peers=2.5").size(), 1u) << "an integer tunable takes whole numbers only";
  EXPECT_EQ(t.getInt(kPeers), 8);
  EXPECT_TRUE(t.assign("test.peers=32").empty());
  EXPECT_EQ(t.getInt(kPeers), 32);
}

TEST(Tunables, EnvironmentAndSettingsFileReadTheSameDeclarations) {
  // The name is put in upper case with the dot turned into an underscore, after a VALKOR_ prefix.
  EXPECT_EQ(Tunables::environmentName(kPeers), "VALKOR_TEST_PEERS");
  std::map<std::string, std::string> env{{"VALKOR_TEST_LIMIT", "30"}, {"VALKOR_TEST_PEERS", "lots"}};
  Tunables t({&kLimit, &kPeers});
  // Stands in for the process environment. Null means that the variable is not set, and the
  // returned text belongs to the map, which outlives the call.
  auto errors = t.readEnvironment([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(t.get(kLimit), 30);
  EXPECT_EQ(t.getInt(kPeers), 8);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("VALKOR_TEST_PEERS: test.peers: \"lots\" is not a number"), std::string::npos);

  // One good entry among three refused ones: the peers value still takes effect, and each refused
  // entry adds its own error.
  errors = t.readSettings(R"({"test.peers": 16, "test.limit": 500, "test.nope": 1, "test.limit ": "x"})",
                          "server.json");
  EXPECT_EQ(t.getInt(kPeers), 16);
  EXPECT_EQ(t.get(kLimit), 30) << "out of bounds: the environment's value stays";
  ASSERT_EQ(errors.size(), 3u);
  // Searching backwards from position 0 can match only at the very start, so this checks that each
  // error begins with the file's name.
  for (auto& e : errors) EXPECT_EQ(e.rfind("server.json: ", 0), 0u) << e;

  // Text that does not parse gives a single error for the whole file and leaves the values as they
  // were.
  errors = t.readSettings("[1, 2", "broken.json");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.json: not a JSON object"), std::string::npos);
  EXPECT_EQ(t.getInt(kPeers), 16);

  std::string help = t.help();
  // The help shows the declared default of 8, although the current value is 16 by now.
  EXPECT_NE(help.find("test.peers (peers, default 8, 1 to 64; $VALKOR_TEST_PEERS): a whole number"), std::string::npos)
      << help;
}

}  // namespace
}  // namespace valkor
