// The headless player's offer policy in whole matches: accepting takes the supply bags and the
// ammunition offer, declining closes every offer, the match runs on either way; the supply crates
// land on the timeline and the pilot walks up to them.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

const std::string kBin = VALKOR_BIN;

int countOf(const std::string& out, const std::string& what) {
  int n = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
  return n;
}

TEST(OffersCli, AcceptingTakesTheOffersAndDecliningClosesThemAndTheMatchRunsOn) {
  struct Case {
    const char* policy;  // nullptr: the default
    bool grants;
  };
  for (const Case& c : std::vector<Case>{{nullptr, true}, {"accept", true}, {"decline", false}}) {
    std::vector<std::string> args{kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "90", "--hud-every", "60"};
    if (c.policy) args.insert(args.end(), {"--offers", c.policy});
    test::ChildProcess p(args);
    ASSERT_EQ(p.wait(120), 0) << p.output();
    const std::string& out = p.output();
    SCOPED_TRACE(c.policy ? c.policy : "default");
    EXPECT_EQ(countOf(out, "] offer supply open\n"), countOf(out, "] offer supply closed\n"));
    EXPECT_GE(countOf(out, "] offer supply open\n"), 1);
    EXPECT_EQ(countOf(out, "] offer bullet open\n"), countOf(out, "] offer bullet closed\n"));
    EXPECT_EQ(out.find("] grant ak x1\n") != std::string::npos, c.grants) << out;
    // The carousel comes up when the player lands, whatever the policy (it is never tapped).
    EXPECT_LT(out.find("] land \"player\"\n"), out.find("] offer carousel open\n"));
    EXPECT_EQ(countOf(out, "] offer carousel open\n"), 1);
    EXPECT_TRUE(std::regex_search(out, std::regex("\\[  60.00\\] hud-state .*\"offers\":\\{\"carousel\":[1-3],")))
        << out;
    EXPECT_EQ(out.find("] grant ") != std::string::npos, c.grants);
    EXPECT_TRUE(std::regex_search(out, std::regex("\\] dropbox land at \\(-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\\)\n")))
        << "the summoned crate lands near the landed player";
    // Whatever the answers, the offers paused the game only while they were open: the match went
    // on to the player's result or to the time limit.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\nsimulated: ([0-9.]+) game seconds, ([0-9]+) frames\n")));
    EXPECT_LT(std::stod(m[2].str()), 60 * std::stod(m[1].str()) + 2000) << "no long stretch of paused frames";
  }
}

TEST(OffersCli, TheDefaultMatchPlayedToItsWinnerShowsTheSupplyPanelAtEveryPhaseTheCarouselAndAnAirDropLanding) {
  // The default options with a seed whose battle outlasts the first zone phases.
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "9", "--until", "battle"});
  ASSERT_EQ(p.wait(180), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_TRUE(std::regex_search(out, std::regex("\\] airdrop land at \\(-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\\)\n"))) << out;
  // Once before the plane leaves, then at each phase, at the phase's own stamp.
  std::regex phase("\n(\\[ *[0-9.]+\\]) zone phase [0-9]+ ");
  int phases = 0;
  for (std::sregex_iterator i(out.begin(), out.end(), phase), end; i != end; ++i, ++phases)
    EXPECT_NE(out.find((*i)[1].str() + " offer supply open\n"), std::string::npos) << (*i)[0].str();
  EXPECT_GE(phases, 1);
  EXPECT_EQ(countOf(out, "] offer supply open\n"), phases + 1);
  EXPECT_EQ(countOf(out, "] offer carousel open\n"), 1);
}

TEST(OffersCli, AScenarioCrateBesideThePlayerIsOfferedAndItsContentsScattered) {
  test::TempDir dir;
  std::string script = (dir.path() / "crate.txt").string();
  std::ofstream(script) << "52 crate 2   # beside the player, who stands where it landed\n";
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "7", "--pilot", "none", "--scenario", script,
                        "--max-seconds", "60"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_TRUE(std::regex_search(out, std::regex("\\] scenario crate at \\("))) << out;
  EXPECT_EQ(countOf(out, "] offer airpackage open\n"), 1) << out;
  EXPECT_EQ(countOf(out, "] offer airpackage closed\n"), 1);
  EXPECT_GE(countOf(out, "] airdrop item "), 1) << "the contents scattered when the offer was taken";
}

TEST(OffersCli, ThePilotWalksToTheLandedCratesAndOpensTheirOffers) {
  // Declining leaves the player without a rifle, so it walks instead of fighting the landing crowd:
  // first to the summoned crate that landed ahead of it, then to the air drop 10 units off.
  test::TempDir dir;
  std::string script = (dir.path() / "crate.txt").string();
  std::ofstream(script) << "52 crate 10\n";
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "7", "--offers", "decline", "--scenario", script,
                        "--max-seconds", "75"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  const std::string& out = p.output();
  size_t landed = out.find("] airdrop land at (");
  size_t opened = out.find("] offer airpackage open\n");
  ASSERT_NE(landed, std::string::npos) << out;
  ASSERT_NE(opened, std::string::npos) << "the pilot reached the air drop" << out;
  EXPECT_LT(landed, opened);
  EXPECT_EQ(countOf(out, "] offer airpackage open\n"), 1) << "declined once, not walked back to";
  EXPECT_EQ(countOf(out, "] offer airpackage closed\n"), 1);
  EXPECT_LT(out.find("] dropbox land at ("), out.find("] offer fly open\n")) << "the summoned crate reached";
  EXPECT_EQ(countOf(out, "] offer fly open\n"), 1);
  EXPECT_EQ(out.find("] grant "), std::string::npos);
}

TEST(OffersCli, AcceptingThePilotTakesTheCoinsAtTheSummonedCrateAndTheAirDropsContents) {
  // The rifle put down just after landing, so that the pilot walks instead of fighting.
  test::TempDir dir;
  std::string script = (dir.path() / "crates.txt").string();
  std::ofstream(script) << "49.8 drop player ak 1\n50 crate 10\n";
  // A seed whose pilot reaches both crates in time (the fights around it decide whether it can).
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "3", "--scenario", script, "--max-seconds", "70"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  const std::string& out = p.output();
  size_t fly = out.find("] offer fly open\n");
  ASSERT_NE(fly, std::string::npos) << out;
  EXPECT_NE(out.find("] coins 0 -> 50\n", fly), std::string::npos) << "the first ready choice: 50 coins";
  size_t package = out.find("] offer airpackage open\n");
  ASSERT_NE(package, std::string::npos) << out;
  EXPECT_EQ(countOf(out.substr(package), "] airdrop item "), 3) << "the crate's three items scattered";
  EXPECT_EQ(countOf(out, "] offer airpackage closed\n"), 1);
}

TEST(OffersCli, AJumpByTheButtonShowsTheDriftingButtonAndATapOnItTakesTheOfferSoNoCrateComes) {
  test::TempDir dir;
  const std::string jump = "25 pointer-down 640 600   # the button for leaving the plane\n25.1 pointer-up 640 600\n";
  // Declining, the headless player leaves the drifting button alone; accepting, it taps it itself.
  auto run = [&](const std::string& lines, const char* offers) {
    std::string script = (dir.path() / "input.txt").string();
    std::ofstream(script) << lines;
    test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "7", "--input", script, "--max-seconds", "50",
                          "--hud-every", "5", "--offers", offers});
    EXPECT_EQ(p.wait(120), 0) << p.output();
    return p.output();
  };
  auto offersAt = [](const std::string& out, const char* stamp) {
    std::smatch m;
    std::regex line(std::string("\\[  ") + stamp + "\\] hud-state .*\"offers\":(\\{\"carousel\":[^,]*,\"fly_button\":(null|\\{[^}]*\\}),\"supply_button\":[a-z]+\\})");
    return std::regex_search(out, m, line) ? m[1].str() : std::string("none");
  };
  std::string out = run(jump, "decline");
  EXPECT_TRUE(std::regex_search(out, std::regex("\\[  25\\.[0-9]+\\] event Event_Show_FlyBtn \"\"\n"))) << out;
  EXPECT_EQ(offersAt(out, "15.00"), R"({"carousel":null,"fly_button":null,"supply_button":false})");
  std::smatch at;
  std::string drifting = offersAt(out, "35.00");
  ASSERT_TRUE(std::regex_search(drifting, at, std::regex(R"("fly_button":\{"x":([0-9]+),"y":([0-9]+)\})"))) << drifting;
  EXPECT_NE(offersAt(out, "30.00"), drifting) << "it drifts";
  EXPECT_NE(offersAt(out, "45.00").find(R"("fly_button":null,"supply_button":true)"), std::string::npos);
  EXPECT_LT(out.find("] land \"player\"\n"), out.find("] dropbox land at (")) << "landing without an offer taken";

  // The same run, with a tap where the button is at 35 s: the offer opens (and declining closes it).
  std::string x = at[1].str(), y = at[2].str();
  out = run(jump + "35 pointer-down " + x + " " + y + "\n35.05 pointer-up " + x + " " + y + "\n", "decline");
  EXPECT_TRUE(std::regex_search(out, std::regex("\\[  35\\.[0-9]+\\] offer fly open\n"))) << out;

  // Accepting, the player taps the button itself: the first ready choice pays, and landing then
  // brings no crate.
  out = run(jump, "accept");
  size_t opened = out.find("] offer fly open\n");
  ASSERT_NE(opened, std::string::npos) << out;
  EXPECT_NE(out.find("] coins 0 -> 50\n", opened), std::string::npos);
  EXPECT_EQ(out.find("] dropbox land at ("), std::string::npos);
}

TEST(OffersCli, TheSessionTakesThePolicyAndAnUnknownOneIsRefused) {
  test::ChildProcess s({kBin, "session", "--no-profile", "--matches", "1", "--seed", "4", "--offers", "decline"});
  ASSERT_EQ(s.wait(120), 0) << s.output();
  EXPECT_NE(s.output().find("] offer supply closed\n"), std::string::npos) << s.output();
  EXPECT_EQ(s.output().find("] grant "), std::string::npos);
  for (const char* command : {"match", "session"}) {
    test::ChildProcess bad({kBin, command, "--no-profile", "--offers", "maybe"});
    EXPECT_NE(bad.wait(20), 0) << command;
    EXPECT_NE(bad.output().find("--offers"), std::string::npos) << bad.output();
  }
}

}  // namespace
}  // namespace valkor
