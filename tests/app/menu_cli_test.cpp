// valkor menu end to end: scripts of taps and waits against the menu scene, the screen as JSON,
// script errors, a week of sign-ins walked date by date on one profile, the roster's shop and the
// creation of a character, the about screen's texts, and valkor session answering the home
// screen's pop-ups.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// The program under test. Each test starts it as a separate process, so one run can hand something
// on to the next only through a profile folder.
const std::string kBin = VALKOR_BIN;
using json = nlohmann::json;

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// a child process opens it. Writing the same name again replaces the old script, which the loops
// below rely on.
std::string writeScript(const test::TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = (dir.path() / name).string();
  std::ofstream(path) << text;
  return path;
}

// The screens the run printed, in order.
std::vector<json> screens(const std::string& out) {
  // A screen line is the word "screen", one space and a JSON document on the same line, so the 7
  // characters of the prefix are cut before parsing. Text that does not parse throws and fails the
  // test that asked.
  std::vector<json> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("screen ", 0) == 0) v.push_back(json::parse(line.substr(7)));
  return v;
}

// The result points into the given screen, so the vector from screens must stay alive and
// unchanged while it is used. A panel that is not listed gives nullptr, which is how tests tell an
// open panel from a closed one.
const json* panel(const json& screen, const std::string& name) {
  for (const json& p : screen["panels"])
    if (p["name"] == name) return &p;
  return nullptr;
}

// Buttons are listed as plain names. The panel must have a "buttons" entry, because reading a
// missing key of a const json object is not allowed.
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
  // With no script the run still prints the screen once before it ends.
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

// The first run changes the mode by script and the second only starts on the same profile, so what
// the second one shows can only have come from the saved files.
TEST(MenuCli, TapsAndTogglesChangeTheChoiceAndTheProfileKeepsIt) {
  test::TempDir dir;
  std::string profile = (dir.path() / "profile").string();
  // The sign-in panel opens over the home screen at launch, so it is closed before the other taps.
  // Toggles are named in two ways here, by "2" and by "Players60", and the first line shows that a
  // script may hold comments.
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
  // The two difficulty toggles exclude each other: switching one on has to switch the other off.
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
  // The exit code tells two kinds of failure apart: 2 for a script that cannot be read as written,
  // 1 for a well-formed step that the current screen cannot carry out, such as a button that
  // exists but is hidden.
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
    // EXPECT rather than ASSERT, so that one failing case does not hide the others; the script
    // text is printed to tell which one it was.
    EXPECT_EQ(p.wait(30), c.code) << c.text << p.output();
    EXPECT_NE(p.output().find(c.message), std::string::npos) << c.text << p.output();
  }
  // A script file that does not exist ends with 2, like a script that cannot be read as written.
  test::ChildProcess missing({kBin, "menu", "--no-profile", "--script", (dir.path() / "none.txt").string()});
  EXPECT_EQ(missing.wait(30), 2) << missing.output();
  // The first two have the right shape but name a day or month no calendar has; the last two have
  // the wrong shape. All four must be refused with 2.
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
  // Coins paid by each day of the week. The seven add up to 3700, and the eighth date pays day 0
  // once more, which gives the 3900 checked at the end.
  const int kSingle[7] = {200, 300, 400, 500, 600, 700, 1000};
  int coins = 0;
  for (int day = 0; day < 8; ++day) {
    int index = day % 7;  // the eighth date starts a new week at day 0
    // The first "show" catches the pop-up and the balance before collecting; the second comes
    // after the coins are taken and the character calendar is open. They become s[0] and s[1].
    std::string script = writeScript(dir, "day.txt",
                                     "show\n"
                                     "tap CoinDay" + std::to_string(index) + "Sign\n"
                                     "tap CoinCollect\n"
                                     "tap SignInClose\n"
                                     "tap SignOnNewBtn\n"
                                     "show\n");
    // The zero is part of the text, so this builds valid dates only up to the ninth; the loop ends
    // at 2026-03-08.
    std::string date = "2026-03-0" + std::to_string(day + 1);
    test::ChildProcess p({kBin, "menu", "--profile", profile, "--date", date, "--script", script});
    ASSERT_EQ(p.wait(30), 0) << date << p.output();
    auto s = screens(p.output());
    ASSERT_EQ(s.size(), 2u) << p.output();
    const json* calendar = panel(s[0], "SignIn");
    ASSERT_NE(calendar, nullptr) << date << ": the sign-in pops up";
    // Exactly one day can be signed on any date: earlier days are already paid and later ones are
    // not yet due.
    for (int d = 0; d < 7; ++d)
      EXPECT_EQ(hasButton(*calendar, "CoinDay" + std::to_string(d) + "Sign"), d == index) << date << " day " << d;
    // Before collecting, the balance must equal what the earlier runs left in the profile: 0 on
    // the first date, 200 on the second, 500 on the third.
    EXPECT_EQ((*panel(s[0], "Home"))["texts"]["CoinText"], std::to_string(coins)) << date;
    coins += kSingle[index];
    EXPECT_EQ((*panel(s[1], "Home"))["texts"]["CoinText"], std::to_string(coins)) << date << ": collected";
    const json* characters = panel(s[1], "SignOnNew");
    ASSERT_NE(characters, nullptr) << date;
    for (int d = 0; d < 7; ++d) {
      // The script never signs a character day, so freed days pile up. On the third date days 0 to
      // 2 offer "Sign" and days 3 to 6 "SignEarly"; on the seventh and eighth all seven are free.
      bool free = d <= day;
      EXPECT_EQ(hasButton(*characters, "Day" + std::to_string(d) + "Sign"), free) << date << " day " << d;
      EXPECT_EQ(hasButton(*characters, "Day" + std::to_string(d) + "SignEarly"), !free) << date << " day " << d;
    }
    // The same date again: nothing more to collect, no pop-up.
    if (day == 2) {
      // No script this time, so the launch alone must leave the calendar closed. The balance stays
      // at 200 + 300 + 400 = 900.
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
  // Checks the test's own sum, so that a change to the table or to the number of dates does not
  // pass unnoticed.
  EXPECT_EQ(coins, 3900);
}

TEST(MenuCli, TheLuckyWheelSpinsWithThePrizesOfTheDataFolder) {
  test::TempDir dir;
  // The wait gives the wheel time to stop; the prize buttons are looked for on the screen printed
  // after it.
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
  // The test does not fix which prize comes up, so the button of either kind of prize will do.
  bool prize = hasButton(*wheel, "WheelOk") || hasButton(*wheel, "WheelCharacterOk");
  EXPECT_TRUE(prize) << s[0].dump();
  EXPECT_TRUE(hasButton(*wheel, "WheelClose"));
}

TEST(MenuCli, TheRosterBuysAndSelectsAndTheCreationScreenChecksTheName) {
  test::TempDir dir;
  std::string profile = (dir.path() / "profile").string();
  // Puts the balance into the profile before the menu starts, so that the first purchase can use
  // up exactly all of it.
  test::ChildProcess set({kBin, "profile", "--profile", profile, "set", "coin", "1000", "--int"});
  ASSERT_EQ(set.wait(20), 0) << set.output();
  // The five "show" lines become s[0] to s[4]: after the purchase, after the one that is too dear,
  // after selecting, after the refused name and after the good one. The last two taps come after
  // the final "show", so only the log can prove them.
  std::string script = writeScript(dir, "roster.txt",
                                   "tap SignInClose\n"
                                   "tap Roster\n"
                                   "# Marlow costs exactly the balance\n"
                                   "tap BuyCharacter1\n"
                                   "show\n"
                                   "tap characterItemOk\n"
                                   "tap BuyCharacter2\n"
                                   "show\n"
                                   "tap Character1\n"
                                   "show\n"
                                   "tap Roster\n"
                                   "tap NewCharacter\n"
                                   "type NameInput \"Ann|2\"\n"
                                   "tap CreateCharacterButton\n"
                                   "show\n"
                                   "type NameInput \"Zed\"\n"
                                   "tap CreateCharacterButton\n"
                                   "show\n"
                                   "tap Roster\n"
                                   "tap BuyCharacter12\n");
  test::ChildProcess p({kBin, "menu", "--profile", profile, "--date", "2026-03-01", "--script", script});
  ASSERT_EQ(p.wait(30), 0) << p.output();
  const std::string& out = p.output();
  auto s = screens(out);
  ASSERT_EQ(s.size(), 5u) << out;

  // Bought with exactly the price: 0 coins left, the popup presents the character, its card selects.
  const json* roster = panel(s[0], "Roster");
  ASSERT_NE(roster, nullptr) << s[0].dump();
  EXPECT_EQ((*roster)["texts"]["RosterCoins"], "0");
  EXPECT_EQ((*roster)["texts"]["itemName"], "Marlow");
  EXPECT_EQ((*roster)["texts"]["Character1/Name"], "Marlow");
  EXPECT_TRUE(hasButton(*roster, "Character1"));
  EXPECT_FALSE(hasButton(*roster, "BuyCharacter1"));
  EXPECT_FALSE(hasButton(*roster, "Character2")) << "a locked card does not select";
  EXPECT_NE(out.find("event buy_content 1"), std::string::npos) << out;
  // Short of coins the card stays locked and the screen's tip shows.
  roster = panel(s[1], "Roster");
  ASSERT_NE(roster, nullptr) << s[1].dump();
  EXPECT_EQ((*roster)["texts"]["RosterTipText"], "Not enough coins");
  EXPECT_TRUE(hasButton(*roster, "BuyCharacter2"));

  // Selecting returns home with the saved character's name.
  ASSERT_EQ(s[2]["panels"].size(), 1u) << s[2].dump();
  const json* home = panel(s[2], "Home");
  ASSERT_NE(home, nullptr) << s[2].dump();
  // Card 1 is Marlow, yet the name stays Becky: selecting a card changes the model, not the saved
  // character's name.
  EXPECT_EQ((*home)["texts"]["NameText"], "Becky");
  EXPECT_EQ((*home)["texts"]["CoinText"], "0");
  EXPECT_NE(out.find("character model 1"), std::string::npos) << out;
  EXPECT_NE(out.find("event select_content 1"), std::string::npos) << out;

  // A refused name shows the tip and stores nothing; a good one is created and shown at home.
  const json* creator = panel(s[3], "CharacterCreator");
  ASSERT_NE(creator, nullptr) << s[3].dump();
  EXPECT_EQ((*creator)["texts"]["NameErrorText"], "This name cannot be used");
  // The refused text stays in the field, so the player can correct it.
  EXPECT_EQ((*creator)["fields"]["NameInput"], "Ann|2");
  EXPECT_TRUE(hasButton(*creator, "CharacterBadge0"));
  EXPECT_FALSE(hasButton(*creator, "CharacterBadge1"));
  EXPECT_NE(out.find("character name refused \"Ann|2\""), std::string::npos) << out;
  home = panel(s[4], "Home");
  ASSERT_NE(home, nullptr) << s[4].dump();
  EXPECT_EQ((*home)["texts"]["NameText"], "Zed");
  EXPECT_NE(out.find("event create_name"), std::string::npos) << out;
  // A wheel character's card leads to the lucky wheel over the home screen.
  EXPECT_NE(out.find("panel LuckDraw open", out.find("event create_name")), std::string::npos) << out;

  // The saved names form one comma-separated list. Finding Zed directly after Becky proves that
  // the refused name was not stored between them.
  test::ChildProcess q({kBin, "profile", "--profile", profile, "get", "CHARACTERS"});
  ASSERT_EQ(q.wait(20), 0) << q.output();
  EXPECT_NE(q.output().find("Becky,Zed"), std::string::npos) << q.output();
}

TEST(MenuCli, TheAboutScreenShowsTheLegalTextsFetchedFromTheBaseAddress) {
  test::LocalHttpServer server;
  // Each text is cut in half between two labels, with the odd character going to the second: 9
  // characters give 4 and 5, 8 give 4 and 4. The count is in characters, not bytes; each of these
  // takes three bytes in UTF-8, so a cut at half the bytes would split one.
  server.serve("/legal/None/yhxy.txt", "用户协议全文九个字", "text/plain");  // 9 characters
  server.serve("/legal/None/yszc.txt", "privacy!", "text/plain");
  test::TempDir dir;
  // The short wait leaves time for both texts to arrive before the screen is printed.
  std::string script = writeScript(dir, "about.txt", "tap SignInClose\ntap AboutBtn\nwait 0.1\nshow\n");
  test::ChildProcess p({kBin, "menu", "--no-profile", "--legal-base-url", server.url("/legal/"), "--script", script});
  ASSERT_EQ(p.wait(30), 0) << p.output();
  auto s = screens(p.output());
  ASSERT_EQ(s.size(), 1u) << p.output();
  const json* about = panel(s[0], "About");
  ASSERT_NE(about, nullptr) << s[0].dump();
  EXPECT_EQ((*about)["texts"]["Xy"], "用户协议");
  EXPECT_EQ((*about)["texts"]["XyBottom"], "全文九个字");
  EXPECT_EQ((*about)["texts"]["Zc"], "priv");
  EXPECT_EQ((*about)["texts"]["ZcBottom"], "acy!");
  // rfind from position 0 tests only the beginning, so the label is checked and the name after it
  // is left open.
  EXPECT_EQ(std::string((*about)["texts"]["GameName"]).rfind("GameName：", 0), 0u) << s[0].dump();
  EXPECT_TRUE(hasButton(*about, "AboutClose"));

  // Without the option the shipped setting is empty: the screen opens and nothing is fetched.
  test::ChildProcess quiet({kBin, "menu", "--no-profile", "--script", script});
  ASSERT_EQ(quiet.wait(30), 0) << quiet.output();
  auto q = screens(quiet.output());
  ASSERT_EQ(q.size(), 1u) << quiet.output();
  ASSERT_NE(panel(q[0], "About"), nullptr) << q[0].dump();
  EXPECT_EQ((*panel(q[0], "About"))["texts"]["Xy"], "");
  // Counted after both runs: the two requests belong to the first, and the second added none.
  EXPECT_EQ(server.requests().size(), 2u);
  // An address that is not a web address is refused at the start with 2, like any other bad
  // option.
  test::ChildProcess bad({kBin, "menu", "--no-profile", "--legal-base-url", "file:///etc/"});
  EXPECT_EQ(bad.wait(20), 2) << bad.output();
}

TEST(MenuCli, ASessionAnswersTheHomeScreensPopUpsByItsPolicy) {
  test::TempDir dir;
  std::string profile = (dir.path() / "profile").string();
  test::ChildProcess set({kBin, "profile", "--profile", profile, "set", "unlockalone", "2", "--int"});
  ASSERT_EQ(set.wait(20), 0) << set.output();
  // This run plays a real match between the pop-ups, hence the much longer time limit than for the
  // menu runs.
  test::ChildProcess p({kBin, "session", "--profile", profile, "--seed", "4", "--date", "2026-03-01", "--signin", "sign",
                        "--wheel", "spin"});
  ASSERT_EQ(p.wait(180), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_NE(out.find("date 2026-03-01"), std::string::npos) << out;
  EXPECT_NE(out.find("panel SignIn open"), std::string::npos) << out;
  // The profile has no earlier sign-ins, so the day signed is the first, day 0. The profile is
  // read again at the end to see that it was saved.
  EXPECT_NE(out.find("event sign_0"), std::string::npos) << out;
  EXPECT_NE(out.find("panel SignIn closed"), std::string::npos) << out;
  // Back on the home screen after the match, the wheel pops up: one free spin, then closed.
  EXPECT_NE(out.find("panel LuckDraw open"), std::string::npos) << out;
  EXPECT_NE(out.find("event luckdraw 1"), std::string::npos) << out;
  EXPECT_NE(out.find("panel LuckDraw closed"), std::string::npos) << out;
  test::ChildProcess q({kBin, "profile", "--profile", profile, "get", "signday0"});
  ASSERT_EQ(q.wait(20), 0) << q.output();
  EXPECT_NE(q.output().find("1"), std::string::npos) << q.output();

  // With no sign-in option the pop-up is still answered, but by closing it: the panel closes and
  // no sign event follows.
  test::ChildProcess skip({kBin, "session", "--no-profile", "--max-seconds", "60", "--date", "2026-03-01"});
  ASSERT_EQ(skip.wait(120), 0) << skip.output();
  EXPECT_NE(skip.output().find("panel SignIn closed"), std::string::npos) << skip.output();
  EXPECT_EQ(skip.output().find("event sign_0"), std::string::npos) << skip.output();
  // The first entry spells out its type, which sets the element type for the other two. Each is
  // taken by value because the loop body inserts into it.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--signin", "maybe"}, {"--wheel", "keep"}, {"--date", "2026-02-30"}}) {
    // The command goes in front of the option pair, giving for example: session --no-profile
    // --signin maybe.
    bad.insert(bad.begin(), {kBin, "session", "--no-profile"});
    test::ChildProcess b(bad);
    EXPECT_EQ(b.wait(20), 2) << b.output();
  }
}

}  // namespace
}  // namespace valkor
