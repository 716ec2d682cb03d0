/*
 * Runs the profile tool inside the test process and checks its exit code, its output and its error
 * text separately. Runs are given the same directory and nothing else in common, so what one "set"
 * stores is seen by a later "get" or "list" through the profile on disk. In these cases code 0
 * means done, 1 that the profile or key could not serve the request, and 2 that the arguments were
 * wrong. Refused writes are followed by a "list" to show that nothing was stored.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/profile_tool.h"
#include "platform/sqlite_prefs.h"
#include "support/file_rights.h"
#include "support/temp_dir.h"
#include "support/unwritable_profile.h"

namespace valkor {
namespace {

using test::TempDir;

struct ToolRun {
  int code;
  std::string out, err;
};

ToolRun run(const std::filesystem::path& dir, std::vector<std::string> args) {
  std::ostringstream out, err;
  // The short timeout keeps the cases with a locked profile from slowing the tests down.
  int code = runProfileTool(dir, args, out, err, std::chrono::milliseconds(100));
  return {code, out.str(), err.str()};
}

// An explicit flag wins, then the type known for the key, then the look of the value. So "42"
// stays text for user_name, while an unknown key takes 12 as an integer but keeps "007" as text.
TEST(ProfileTool, SetInfersTheTypeFromTheKeyTableOrTheValue) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* listed;  // the "list" line afterwards, or "" when nothing was written
  } cases[] = {
      {{"set", "coin", "1500"}, 0, "coin\tint\t1500"},
      {{"set", "coin", "-20"}, 0, "coin\tint\t-20"},
      {{"set", "coin", "lots"}, 2, ""},
      {{"set", "coin", "99999999999"}, 2, ""},
      {{"set", "user_name", "42"}, 0, "user_name\tstring\t\"42\""},
      {{"set", "GetCharacter3", "1"}, 0, "GetCharacter3\tint\t1"},
      {{"set", "signdays6", "1"}, 0, "signdays6\tint\t1"},
      {{"set", "SignData", "2024-03-07"}, 0, "SignData\tstring\t\"2024-03-07\""},
      {{"set", "custom", "12"}, 0, "custom\tint\t12"},
      {{"set", "custom", "007"}, 0, "custom\tstring\t\"007\""},
      {{"set", "custom", "a\tb"}, 0, "custom\tstring\t\"a\\tb\""},
      {{"set", "custom", "12", "--string"}, 0, "custom\tstring\t\"12\""},
      {{"set", "custom", "12x", "--int"}, 2, ""},
      {{"set", "coin", "5", "--string"}, 0, "coin\tstring\t\"5\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    TempDir dir;
    ToolRun r = run(dir.path(), c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    ToolRun l = run(dir.path(), {"list"});
    EXPECT_EQ(l.code, 0);
    // Strings are listed in quotes with a tab written as \t, so a tab inside a value cannot be
    // mistaken for the column separator.
    EXPECT_EQ(l.out, *c.listed ? std::string(c.listed) + "\n" : "");
  }
}

TEST(ProfileTool, GetPrintsWhatTheGameReads) {
  TempDir dir;
  ASSERT_EQ(run(dir.path(), {"set", "coin", "300"}).code, 0);
  EXPECT_EQ(run(dir.path(), {"get", "coin"}).out, "300\n");

  // An unset key with a declared default is no error: the default goes to the output, and the
  // remark goes to the error stream, where it cannot disturb a script.
  ToolRun d = run(dir.path(), {"get", "StartNumber"});
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.out, "39\n");
  EXPECT_NE(d.err.find("not set"), std::string::npos);

  // The flag forces text into a key that is read as an integer, so "get" prints 0, as the game
  // would read it, and explains why.
  ASSERT_EQ(run(dir.path(), {"set", "FirstPlay", "yes", "--string"}).code, 0);
  ToolRun w = run(dir.path(), {"get", "FirstPlay"});
  EXPECT_EQ(w.out, "0\n");
  EXPECT_NE(w.err.find("reads the default"), std::string::npos);

  // With neither a stored value nor a declared default there is nothing to print, so the exit code
  // is 1.
  EXPECT_EQ(run(dir.path(), {"get", "nothing-here"}).code, 1);
}

TEST(ProfileTool, ResetLeavesTheProfileOfAFreshInstall) {
  TempDir dir;
  run(dir.path(), {"set", "coin", "300"});
  run(dir.path(), {"set", "user_name", "Ana"});
  ToolRun r = run(dir.path(), {"reset"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "profile reset: 2 key(s) removed\n");
  EXPECT_EQ(run(dir.path(), {"list"}).out, "");
  EXPECT_EQ(run(dir.path(), {"get", "coin"}).out, "0\n");
}

TEST(ProfileTool, UsageErrorsAndUnusableProfiles) {
  TempDir dir;
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {}, {"frob"}, {"get"}, {"set", "coin"}, {"list", "extra"}, {"get", "coin", "--int"},
           {"get", ""}, {"set", "", "5"}, {"set", "", "x", "--string"}}) {
    ToolRun r = run(dir.path(), bad);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  EXPECT_NE(run(dir.path(), {"set", "", "5"}).err.find("a profile key cannot be empty"),
            std::string::npos);
  EXPECT_EQ(run(dir.path(), {"list"}).out, "") << "a refused key writes nothing";
  EXPECT_EQ(run({}, {"list"}).code, 1);
  { std::ofstream(dir / "file") << "x"; }
  // The path lies below a regular file and cannot be created. Unlike openProfile, the tool must
  // fail here, since values kept in memory would be lost when it exits.
  ToolRun r = run(dir / "file" / "sub", {"list"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.err.empty());
}

// A write the profile cannot take is never reported as done: exit 1 with the reason, nothing on
// the output; the values stay readable.
TEST(ProfileTool, AWriteThatCannotBeStoredExitsOneWithTheReason) {
  for (const auto& c : test::unwritableProfiles()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"set", "coin", "300"}).code, 0);
    auto lift = c.make(dir / kProfileFileName);
    {
      test::WithoutFileOverride rights;
      // Reset is included because deleting is a write too and must not claim success.
      for (std::vector<std::string> write : std::vector<std::vector<std::string>>{
               {"set", "coin", "200"}, {"set", "user_name", "Bo"}, {"reset"}}) {
        ToolRun r = run(dir.path(), write);
        EXPECT_EQ(r.code, 1) << write[0] << ": " << r.out;
        EXPECT_EQ(r.out, "") << write[0];
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      }
      ToolRun get = run(dir.path(), {"get", "coin"});
      EXPECT_EQ(get.code, 0) << get.err;
      EXPECT_EQ(get.out, "300\n");
      ToolRun list = run(dir.path(), {"list"});
      EXPECT_EQ(list.code, 0) << list.err;
      EXPECT_EQ(list.out, "coin\tint\t300\n");
    }
    lift();
    // With the condition lifted, the original value is still the only one, so none of the refused
    // writes took effect late.
    EXPECT_EQ(run(dir.path(), {"list"}).out, "coin\tint\t300\n");
  }
}

}  // namespace
}  // namespace valkor
