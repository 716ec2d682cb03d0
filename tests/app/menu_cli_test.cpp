// valkor menu end to end: scripts of taps and waits against the menu scene, the screen as JSON,
// script errors, a week of sign-ins walked date by date on one profile, and valkor session
// answering the home screen's pop-ups.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

const std::string kBin = VALKOR_BIN;
using json = nlohmann::json;

std::string writeScript(const test::TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = (dir.path() / name).string();
  std::ofstream(path) << text;
  return path;
}

// The screens the run printed, in order.
std::vector<json> screens(const std::string& out) {
  std::vector<json> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("screen ", 0) == 0) v.push_back(json::parse(line.substr(7)));
  return v;
}

const json* panel(const json& screen, const std::string& name) {
  for (const json& p : screen["panels"])
    if (p["name"] == name) return &p;
  return nullptr;
}

bool hasButton(const json& p, const std::string& name) {
  for (const json& b : p["buttons"])
    if (b == name) return true;
  return false;
}

TEST(MenuCli, AFreshProfileShowsTheHomeScreenAndTheSignIn) {
  test::ChildProcess p({kBin, "menu", "--no-profile", "--date", "2026-03-01"});
  ASSERT_EQ(p.wait(30), 0) << p.output();
  EXPECT_NE(p.output().find("date 2026-03-01"), std::string::npos) << p.output();
  EXPECT_NE(p.output().find("panel SignIn open"), std::string::npos) << p.output();
  auto s = screens(p.output());
  ASSERT_EQ(s.size(), 1u) << p.output();
  const json* home = panel(s[0], "Home");
  ASSERT_NE(home, nullptr) << s[0].dump();
  EXPECT_EQ((*home)["texts"]["NameText"], "Becky");
  EXPECT_EQ((*home)["texts"]["CoinText"], "0");
  EXPECT_EQ((*home)["texts"]["ModelName"], "Classic mode");
  EXPECT_EQ((*home)["texts"]["ModelDifficult"], "Mode：Easy");
  EXPECT_EQ((*home)["texts"]["ModelNumber"], "40");
  EXPECT_FALSE(hasButton(*home, "MoreGame")) << "the stand-in offers no more games";
  ASSERT_NE(panel(s[0], "SignIn"), nullptr);
}

TEST(MenuCli, TapsAndTogglesChangeTheChoiceAndTheProfileKeepsIt) {
  test::TempDir dir;
  std::string profile = (dir.path() / "profile").string();
  std::string script = writeScript(dir, "choose.txt",
                                   "# choose classic difficult, 60 players\n"
                                   "tap SignInClose\n"
                                   "tap ShowModelPannel\n"
                                   "toggle 2\n"
                                   "toggle Players60\n"
                                   "tap AloneClick\n"
                                   "wait 0.5\n"
                                   "show\n");
  test::ChildProcess p({kBin, "menu", "--profile", profile, "--script", script});
  ASSERT_EQ(p.wait(30), 0) << p.output();
  EXPECT_NE(p.output().find("panel SignIn closed"), std::string::npos) << p.output();
  auto s = screens(p.output());
  ASSERT_EQ(s.size(), 1u) << p.output();
  const json* home = panel(s[0], "Home");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ((*home)["texts"]["ModelDifficult"], "Mode：Difficulty");
  EXPECT_EQ((*home)["texts"]["ModelNumber"], "60");
  EXPECT_EQ((*home)["toggles"]["Difficult"], true);
  EXPECT_EQ((*home)["toggles"]["Easy"], false);
  EXPECT_TRUE(hasButton(*home, "UnlockTipOk")) << "the second mode is still locked";
  // The next launch restores the choice.
  test::ChildProcess q({kBin, "menu", "--profile", profile});
  ASSERT_EQ(q.wait(30), 0) << q.output();
  auto t = screens(q.output());
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ((*panel(t[0], "Home"))["texts"]["ModelDifficult"], "Mode：Difficulty");
  EXPECT_EQ((*panel(t[0], "Home"))["texts"]["ModelNumber"], "60");
}

TEST(MenuCli, BadScriptsStopWithTheirLineNumber) {
  test::TempDir dir;
  struct Case {
    const char* text;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"show\n\njump Home\n", 2, "script line 3: unknown command \"jump\""},
      {"wait -1\n", 2, "script line 1: \"wait\" wants seconds"},
      {"wait 1e9\n", 2, "script line 1"},
      {"type Name Becky\n", 2, "double quotes"},
      {"type Name \"Becky\n", 2, "not closed"},
      {"tap\n", 2, "script line 1: \"tap\" wants"},
      {"show extra\n", 2, "script line 1"},
      {"tap SignInClose\ntap NoSuchButton\n", 1, "script line 2: button \"NoSuchButton\" does not exist"},
      {"tap SignInClose\ntap UnlockAlone\n", 1, "script line 2: button \"UnlockAlone\" is not showing"},
      {"toggle 9\n", 1, "script line 1: toggle \"9\""},
      {"type Nowhere \"x\"\n", 1, "script line 1: field \"Nowhere\" does not exist"},
  };
  for (const Case& c : cases) {
    std::string script = writeScript(dir, "bad.txt", c.text);
    test::ChildProcess p({kBin, "menu", "--no-profile", "--script", script});
    EXPECT_EQ(p.wait(30), c.code) << c.text << p.output();
    EXPECT_NE(p.output().find(c.message), std::string::npos) << c.text << p.output();
  }
  test::ChildProcess missing({kBin, "menu", "--no-profile", "--script", (dir.path() / "none.txt").string()});
  EXPECT_EQ(missing.wait(30), 2) << missing.output();
  for (const char* date : {"2026-02-30", "2026-13-01", "20260301", "yesterday"}) {
    test::ChildProcess p({kBin, "menu", "--no-profile", "--date", date});
    EXPECT_EQ(p.wait(30), 2) << date << p.output();
  }
}

// Eight dates in a row on one profile: the coin calendar pays each day once and begins a new week
// after the seventh, and the character calendar frees one more day per later date.
TEST(MenuCli, AWeekOfSignInsWalkedDateByDate) {
  test::TempDir dir;
  std::string profile = (dir.path() / "profile").string();
  const int kSingle[7] = {200, 300, 400, 500, 600, 700, 1000};
  int coins = 0;
  for (int day = 0; day < 8; ++day) {
    int index = day % 7;  // the eighth date starts a new week at day 0
    std::string script = writeScript(dir, "day.txt",
                                     "show\n"
                                     "tap CoinDay" + std::to_string(index) + "Sign\n"
                                     "tap CoinCollect\n"
                                     "tap SignInClose\n"
                                     "tap SignOnNewBtn\n"
                                     "show\n");
    std::string date = "2026-03-0" + std::to_string(day + 1);
    test::ChildProcess p({kBin, "menu", "--profile", profile, "--date", date, "--script", script});
    ASSERT_EQ(p.wait(30), 0) << date << p.output();
    auto s = screens(p.output());
    ASSERT_EQ(s.size(), 2u) << p.output();
    const json* calendar = panel(s[0], "SignIn");
    ASSERT_NE(calendar, nullptr) << date << ": the sign-in pops up";
    for (int d = 0; d < 7; ++d)
      EXPECT_EQ(hasButton(*calendar, "CoinDay" + std::to_string(d) + "Sign"), d == index) << date << " day " << d;
    EXPECT_EQ((*panel(s[0], "Home"))["texts"]["CoinText"], std::to_string(coins)) << date;
    coins += kSingle[index];
    EXPECT_EQ((*panel(s[1], "Home"))["texts"]["CoinText"], std::to_string(coins)) << date << ": collected";
    const json* characters = panel(s[1], "SignOnNew");
    ASSERT_NE(characters, nullptr) << date;
    for (int d = 0; d < 7; ++d) {
      bool free = d <= day;
      EXPECT_EQ(hasButton(*characters, "Day" + std::to_string(d) + "Sign"), free) << date << " day " << d;
      EXPECT_EQ(hasButton(*characters, "Day" + std::to_string(d) + "SignEarly"), !free) << date << " day " << d;
    }
    // The same date again: nothing more to collect, no pop-up.
    if (day == 2) {
      test::ChildProcess again({kBin, "menu", "--profile", profile, "--date", date});
      ASSERT_EQ(again.wait(30), 0) << again.output();
      EXPECT_EQ(again.output().find("panel SignIn open"), std::string::npos) << again.output();
      auto t = screens(again.output());
      ASSERT_EQ(t.size(), 1u);
      EXPECT_EQ((*panel(t[0], "Home"))["texts"]["CoinText"], std::to_string(coins));
    }
  }
  test::ChildProcess q({kBin, "profile", "--profile", profile, "get", "coin"});
  ASSERT_EQ(q.wait(20), 0) << q.output();
  EXPECT_NE(q.output().find(std::to_string(coins)), std::string::npos) << q.output();
  EXPECT_EQ(coins, 3900);
}

TEST(MenuCli, TheLuckyWheelSpinsWithThePrizesOfTheDataFolder) {
  test::TempDir dir;
  std::string script = writeScript(dir, "wheel.txt",
                                   "tap SignInClose\n"
                                   "tap LuckDrawBtn\n"
                                   "tap WheelSpin\n"
                                   "wait 8\n"
                                   "show\n");
  test::ChildProcess p({kBin, "menu", "--no-profile", "--script", script});
  ASSERT_EQ(p.wait(30), 0) << p.output();
  EXPECT_NE(p.output().find("panel LuckDraw open"), std::string::npos) << p.output();
  auto s = screens(p.output());
  ASSERT_EQ(s.size(), 1u);
  const json* wheel = panel(s[0], "LuckDraw");
  ASSERT_NE(wheel, nullptr) << s[0].dump();
  bool prize = hasButton(*wheel, "WheelOk") || hasButton(*wheel, "WheelCharacterOk");
  EXPECT_TRUE(prize) << s[0].dump();
  EXPECT_TRUE(hasButton(*wheel, "WheelClose"));
}

TEST(MenuCli, ASessionAnswersTheHomeScreensPopUpsByItsPolicy) {
  test::TempDir dir;
  std::string profile = (dir.path() / "profile").string();
  test::ChildProcess set({kBin, "profile", "--profile", profile, "set", "unlockalone", "2", "--int"});
  ASSERT_EQ(set.wait(20), 0) << set.output();
  test::ChildProcess p({kBin, "session", "--profile", profile, "--seed", "4", "--date", "2026-03-01", "--signin", "sign",
                        "--wheel", "spin"});
  ASSERT_EQ(p.wait(180), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_NE(out.find("date 2026-03-01"), std::string::npos) << out;
  EXPECT_NE(out.find("panel SignIn open"), std::string::npos) << out;
  EXPECT_NE(out.find("event sign_0"), std::string::npos) << out;
  EXPECT_NE(out.find("panel SignIn closed"), std::string::npos) << out;
  // Back on the home screen after the match, the wheel pops up: one free spin, then closed.
  EXPECT_NE(out.find("panel LuckDraw open"), std::string::npos) << out;
  EXPECT_NE(out.find("event luckdraw 1"), std::string::npos) << out;
  EXPECT_NE(out.find("panel LuckDraw closed"), std::string::npos) << out;
  test::ChildProcess q({kBin, "profile", "--profile", profile, "get", "signday0"});
  ASSERT_EQ(q.wait(20), 0) << q.output();
  EXPECT_NE(q.output().find("1"), std::string::npos) << q.output();

  test::ChildProcess skip({kBin, "session", "--no-profile", "--max-seconds", "60", "--date", "2026-03-01"});
  ASSERT_EQ(skip.wait(120), 0) << skip.output();
  EXPECT_NE(skip.output().find("panel SignIn closed"), std::string::npos) << skip.output();
  EXPECT_EQ(skip.output().find("event sign_0"), std::string::npos) << skip.output();
  for (std::vector<std::string> bad : {std::vector<std::string>{"--signin", "maybe"}, {"--wheel", "keep"}, {"--date", "2026-02-30"}}) {
    bad.insert(bad.begin(), {kBin, "session", "--no-profile"});
    test::ChildProcess b(bad);
    EXPECT_EQ(b.wait(20), 2) << b.output();
  }
}

}  // namespace
}  // namespace valkor
