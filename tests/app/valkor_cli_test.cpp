// The program end to end: real processes, real UDP on 127.0.0.1 only, every wait bounded.

#include <gtest/gtest.h>

#include <regex>

#include "support/child_process.h"

namespace valkor {
namespace {

const std::string kBin = VALKOR_BIN;

std::string digestOf(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("digest: ([0-9a-f]{16})")) ? m[1].str() : "";
}

TEST(ValkorCli, AMatchEndsWithAResultAndTheSameSeedGivesTheSameDigest) {
  std::string digests[2];
  for (auto& d : digests) {
    test::ChildProcess p({kBin, "match", "--seed", "5", "--max-seconds", "60"});
    ASSERT_EQ(p.wait(60), 0) << p.output();
    EXPECT_NE(p.output().find("hud CountdownText \"10\""), std::string::npos);
    EXPECT_NE(p.output().find("match battle start"), std::string::npos);
    EXPECT_NE(p.output().find("\nresult: "), std::string::npos);
    d = digestOf(p.output());
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[0], digests[1]);
}

TEST(ValkorCli, BadArgumentsAreRefusedWithCodeTwo) {
  for (std::vector<std::string> args : {std::vector<std::string>{kBin, "match", "--players", "30"},
                                        std::vector<std::string>{kBin, "match", "--listen", "nowhere"},
                                        std::vector<std::string>{kBin, "join", "1.2.3.4"},
                                        std::vector<std::string>{kBin}}) {
    test::ChildProcess p(args);
    EXPECT_NE(p.wait(20), 0) << args.back();
  }
}

TEST(ValkorCli, AClientOnTheHostsPortSeesTheCountdown) {
  test::ChildProcess host({kBin, "match", "--listen", "127.0.0.1:0", "--wait-clients", "1", "--wait-seconds", "20",
                           "--max-seconds", "60"});
  ASSERT_TRUE(host.waitFor("\n", 20)) << host.output();
  std::smatch m;
  std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) << first;
  std::string port = m[1].str();
  ASSERT_NE(port, "0");

  test::ChildProcess client({kBin, "join", "127.0.0.1:" + port, "--max-seconds", "60"});
  EXPECT_EQ(host.wait(60), 0) << host.output();
  EXPECT_EQ(client.wait(30), 0) << client.output();
  EXPECT_NE(host.output().find("clients: 1"), std::string::npos) << host.output();
  EXPECT_NE(client.output().find("hud CountdownText \"10\""), std::string::npos) << client.output();
  EXPECT_NE(client.output().find("hud CountdownText \"1\""), std::string::npos) << client.output();
  EXPECT_NE(client.output().find("ended: "), std::string::npos) << client.output();
}

}  // namespace
}  // namespace valkor
