// valkor session end to end, and the result screen's line of valkor match: real processes, real UDP
// on 127.0.0.1 only, every wait bounded.

#include <gtest/gtest.h>

#include <regex>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

const std::string kBin = VALKOR_BIN;

using test::digestOf;

TEST(SessionCli, TwoMatchesThroughTheMenuRepeatWithTheSameSeedAndProfileState) {
  std::string digests[2];
  for (auto& d : digests) {
    test::ChildProcess p({kBin, "session", "--no-profile", "--matches", "2", "--seed", "4", "--date", "2026-01-01"});
    ASSERT_EQ(p.wait(120), 0) << p.output();
    const std::string& out = p.output();
    EXPECT_NE(out.find("scene \"mainmenu\" loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("result again"), std::string::npos) << out;
    EXPECT_NE(out.find("result quit"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nmatch 1: result-screen rank #[0-9]+/[0-9]+ kills [0-9]+ coins [0-9]+\n")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nmatch 2: result-screen rank #"))) << out;
    EXPECT_NE(out.find("\nmatches: 2\n"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\ncoins: [1-9][0-9]*\n"))) << out;
    d = digestOf(out);
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[0], digests[1]);
}

TEST(SessionCli, TheCoinsOfTheMatchesReachTheProfile) {
  test::TempDir dir;
  std::string profile = dir.path().string();
  test::ChildProcess p({kBin, "session", "--profile", profile, "--matches", "1", "--settle", "double"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  std::smatch m;
  const std::string& out = p.output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("\ncoins: ([0-9]+)\n"))) << out;
  EXPECT_NE(out.find("settle double coins"), std::string::npos) << out;
  test::ChildProcess q({kBin, "profile", "--profile", profile, "get", "coin"});
  ASSERT_EQ(q.wait(20), 0) << q.output();
  EXPECT_NE(q.output().find(m[1].str()), std::string::npos) << q.output();
}

TEST(SessionCli, BadPoliciesAreUsageErrors) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--matches", "0"}, {"--revive", "maybe"},
                                        {"--settle", "triple"}, {"--listen", "nowhere"}}) {
    args.insert(args.begin(), {kBin, "session", "--no-profile"});
    test::ChildProcess p(args);
    EXPECT_EQ(p.wait(20), 2) << p.output();
  }
}

TEST(SessionCli, ALanHostStartedFromTheMenuIsReachableByJoin) {
  test::ChildProcess host({kBin, "session", "--no-profile", "--listen", "127.0.0.1:0", "--max-seconds", "14"});
  ASSERT_TRUE(host.waitFor("\n", 20)) << host.output();
  std::smatch m;
  std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) << first;
  test::ChildProcess client({kBin, "join", "127.0.0.1:" + m[1].str(), "--max-seconds", "60"});
  EXPECT_EQ(host.wait(60), 0) << host.output();
  EXPECT_EQ(client.wait(30), 0) << client.output();
  EXPECT_NE(host.output().find("menu enter lan level 0"), std::string::npos) << host.output();
  EXPECT_NE(client.output().find("hud CountdownText"), std::string::npos) << client.output();
  EXPECT_NE(client.output().find("ended: "), std::string::npos) << client.output();
}

TEST(SessionCli, AMatchPrintsItsResultScreen) {
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "5", "--max-seconds", "900"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  EXPECT_TRUE(std::regex_search(p.output(), std::regex("\nresult-screen rank #[0-9]+/20 kills [0-9]+ coins [0-9]+\n")))
      << p.output();
}

}  // namespace
}  // namespace valkor
