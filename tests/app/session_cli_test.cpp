// valkor session end to end, and the result screen's line of valkor match: real processes, real UDP
// on 127.0.0.1 only, every wait bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "support/child_process.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// Starts the built binary as child processes and judges the runs by exit code and printed text.
// Most checks follow a bounded wait, asserted where later checks depend on it, so a failed run
// stops the test before its output is searched. Fixed strings and regular expressions then pick
// out the lines of interest, and digestOf reduces a run to one string where two runs must agree.
// State that has to pass from one process to the next goes through a temporary directory; the
// other session runs use --no-profile.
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
    // The real newlines at both ends make this a whole-line match, so the same words inside a
    // longer line do not count.
    EXPECT_TRUE(std::regex_search(out, std::regex("\nmatch 1: result-screen rank #[0-9]+/[0-9]+ kills [0-9]+ coins [0-9]+\n")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nmatch 2: result-screen rank #"))) << out;
    EXPECT_NE(out.find("\nmatches: 2\n"), std::string::npos) << out;
    // The first digit must be 1 to 9, so a total of 0 fails: the two matches have to earn
    // something.
    EXPECT_TRUE(std::regex_search(out, std::regex("\ncoins: [1-9][0-9]*\n"))) << out;
    d = digestOf(out);
  }
  // Two empty digests would compare equal, so emptiness is ruled out first.
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[0], digests[1]);
}

TEST(SessionCli, TheCoinsOfTheMatchesReachTheProfile) {
  test::TempDir dir;
  std::string profile = dir.path().string();
  test::ChildProcess p({kBin, "session", "--profile", profile, "--matches", "1", "--settle", "double"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  // The match holds iterators into the searched string, so the text must stay alive and unchanged
  // until m[1] is read at the end of the test.
  std::smatch m;
  const std::string& out = p.output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("\ncoins: ([0-9]+)\n"))) << out;
  EXPECT_NE(out.find("settle double coins"), std::string::npos) << out;
  test::ChildProcess q({kBin, "profile", "--profile", profile, "get", "coin"});
  ASSERT_EQ(q.wait(20), 0) << q.output();
  // The amount is read back by a second process, so it must have been stored in the directory and
  // not only held by the session.
  EXPECT_NE(q.output().find(m[1].str()), std::string::npos) << q.output();
}

// The start-up as on a device: the loading screen tells the plug-in, the channel configuration
// names a logo and an age document on a local server, the compliance text and the decoded logo
// show, and the handshake leads to the menu, closing the loading screen.
TEST(SessionCli, TheRunStartsOnTheLoadingScreenAndTheHandshakeLeadsToTheMenu) {
  test::LocalHttpServer server;
  auto png = test::pngBytes(6, 4);
  // The string is built from a byte range because a PNG contains zero bytes, at which a conversion
  // from a C string would stop. The size 6 by 4 comes back in the "loading logo 6x4" step below.
  server.serve("/logo.png", std::string(png.begin(), png.end()), "image/png");
  server.serve("/age.json", R"({"result": 1, "data": {"age": 12, "info": "12+"}})", "application/json");
  test::TempDir dir;
  std::string config = (dir.path() / "standin.json").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the child opens it.
  std::ofstream(config) << R"({"companyName": "Valkor Desktop", "appConfig": {"GAMENAME": "Valkor", "LOGOURL": ")"
                        << server.url("/logo.png") << R"(", "AGEURL": ")" << server.url("/age.json")
                        << R"(", "ZZQR": "Holder", "RZDJNum": "2026SR0001", "CBDW": "", "SPWH": "", "CBWH": ""}})";
  test::ChildProcess p({kBin, "session", "--no-profile", "--plugin-config", config, "--legal-base-url",
                        server.url("/legal/"), "--max-seconds", "60"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  const std::string& out = p.output();
  size_t at = 0;
  for (const char* step : {"scene \"loading\" loaded", "sdk U3dCallIOS 800 800", "event 健康公告_展示和加载界面",
                           "loading compliance \"", "loading logo 6x4", "plugin SDKCallU3D 801",
                           "sdk U3dCallIOS 905", "scene \"mainmenu\" loaded", "menu enter single"}) {
    // Each search starts where the previous step was found, so a step printed too early counts as
    // missing.
    size_t found = out.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing after the earlier steps: " << step << "\n" << out;
    at = found;
  }
  EXPECT_NE(out.find("Holder"), std::string::npos) << out;
  auto r = server.requests();
  EXPECT_NE(std::find(r.begin(), r.end(), "/logo.png"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "/age.json"), r.end());
}

TEST(SessionCli, WithoutAHandshakeTheRunStaysOnTheLoadingScreenUntilItsBound) {
  test::ChildProcess p({kBin, "session", "--no-profile", "--handshake", "none", "--max-seconds", "20"});
  ASSERT_EQ(p.wait(60), 0) << p.output();
  EXPECT_NE(p.output().find("\nloading: no handshake\n"), std::string::npos) << p.output();
  EXPECT_EQ(p.output().find("mainmenu"), std::string::npos) << p.output();
  EXPECT_NE(p.output().find("\nmatches: 0\n"), std::string::npos) << p.output();
}

TEST(SessionCli, BadPoliciesAreUsageErrors) {
  // Only the first entry names its type: the element type of the list is deduced from it, as bare
  // braces give nothing to deduce from.
  for (std::vector<std::string> args : {std::vector<std::string>{"--matches", "0"}, {"--revive", "maybe"},
                                        {"--settle", "triple"}, {"--listen", "nowhere"},
                                        {"--legal-base-url", "file:///etc/"}, {"--handshake", "803"}}) {
    args.insert(args.begin(), {kBin, "session", "--no-profile"});
    test::ChildProcess p(args);
    EXPECT_EQ(p.wait(20), 2) << p.output();
  }
}

TEST(SessionCli, ALanHostStartedFromTheMenuIsReachableByJoin) {
  test::ChildProcess host({kBin, "session", "--no-profile", "--listen", "127.0.0.1:0", "--max-seconds", "14"});
  ASSERT_TRUE(host.waitFor("\n", 20)) << host.output();
  std::smatch m;
  // A copy is searched because the match points into the string while the running host can still
  // add to its output.
  std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) << first;
  // The client's limit of 60 lies well above the host's 14, so its own limit is not what ends it.
  test::ChildProcess client({kBin, "join", "127.0.0.1:" + m[1].str(), "--max-seconds", "60"});
  EXPECT_EQ(host.wait(60), 0) << host.output();
  EXPECT_EQ(client.wait(30), 0) << client.output();
  EXPECT_NE(host.output().find("menu enter lan level 0"), std::string::npos) << host.output();
  EXPECT_NE(client.output().find("hud CountdownText"), std::string::npos) << client.output();
  EXPECT_NE(client.output().find("ended: "), std::string::npos) << client.output();
}

TEST(SessionCli, AMatchPrintsItsResultScreen) {
  // No player count is passed and the rank must still be out of 20, which pins the default size of
  // a match.
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "5", "--max-seconds", "900"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  EXPECT_TRUE(std::regex_search(p.output(), std::regex("\nresult-screen rank #[0-9]+/20 kills [0-9]+ coins [0-9]+\n")))
      << p.output();
}

}  // namespace
}  // namespace valkor
