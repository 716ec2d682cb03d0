// The hands of a headless run: the pilot, scripted input and the position trace, end to end.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// Runs the game binary as child processes and judges each run only by its exit code and printed
// output. Most tests follow one path: write a script into a temporary directory, start the
// process, wait for its exit code, then search the output for stamped lines. Position lines become
// samples through positions(), and walked() and pathLength() turn those into distances over a
// window of game time. The windows and the stamps in the patterns match the times written in the
// scripts, so changing one means changing the other.
const std::string kBin = VALKOR_BIN;

// One position sample: game time and the two ground coordinates. Height is left out, so falling or
// landing does not count as walking.
struct Traced {
  double t;
  float x, z;
};

std::vector<Traced> positions(const std::string& out) {
  std::vector<Traced> v;
  // Groups 1 to 4 are time, x, y and z. "[ 51.00] position player (1.5, 0.0, -2.0)" gives t 51, x
  // 1.5, z -2, with group 3 skipped.
  std::regex line(R"(\[\s*([0-9.]+)\] position player \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\))");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    v.push_back({std::stod((*it)[1]), std::stof((*it)[2]), std::stof((*it)[4])});
  return v;
}

using test::digestOf;

// How far the player went on the ground between two game times.
float walked(const std::vector<Traced>& v, double from, double to) {
  // a becomes the first sample at or after from, b the last at or before to, which relies on the
  // samples being in time order. With one sample a second, 40 to 49.9 compares those at 40 and 49.
  const Traced *a = nullptr, *b = nullptr;
  for (auto& p : v) {
    if (!a && p.t >= from) a = &p;
    if (p.t <= to) b = &p;
  }
  // No sample on one side of the window gives -1, which no real distance can be.
  if (!a || !b) return -1;
  // Straight line between the two ends: a walk that returns to its start counts as 0, where
  // pathLength() counts the whole way.
  return std::hypot(b->x - a->x, b->z - a->z);
}

// How far the player walked between two game times, along the traced path.
float pathLength(const std::vector<Traced>& v, double from, double to) {
  float sum = 0;
  const Traced* last = nullptr;
  for (auto& p : v) {
    // Samples outside the window never become last, so a step that crosses its edge is not
    // counted. Fewer than two samples inside give 0.
    if (p.t < from || p.t > to) continue;
    if (last) sum += std::hypot(p.x - last->x, p.z - last->z);
    last = &p;
  }
  return sum;
}

// Three runs with one seed: the second differs from the first only by the missing pilot, the third
// only by the missing trace, so a difference in the results comes from that one option.
TEST(PilotCli, ThePilotWalksAfterLandingNoneStaysAndTheTraceLeavesTheDigestAlone) {
  std::string out[3];
  std::vector<std::vector<std::string>> runs = {
      // Declining the offers, the player lands with bare hands and has nothing to stop and fight with.
      {kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "70", "--offers", "decline", "--trace", "positions"},
      {kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "70", "--offers", "decline", "--trace", "positions",
       "--pilot", "none"},
      {kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "70", "--offers", "decline"}};
  for (int i = 0; i < 3; ++i) {
    test::ChildProcess p(runs[size_t(i)]);
    ASSERT_EQ(p.wait(60), 0) << p.output();
    out[i] = p.output();
  }
  std::vector<Traced> pilot = positions(out[0]), idle = positions(out[1]);
  ASSERT_GE(pilot.size(), 60u) << "once per game second";
  EXPECT_TRUE(positions(out[2]).empty());
  EXPECT_EQ(digestOf(out[0]), digestOf(out[2])) << "the trace is not part of the digest";
  // Path length, because a pilot that turns or doubles back may end close to where it began.
  EXPECT_GT(pathLength(pilot, 50, 69), 20.f) << "walking at the body state's speed";
  EXPECT_LT(walked(idle, 50, 69), 0.01f) << "--pilot none leaves the player where it landed";
}

// The pilot walks to an item it sees and picks it up with the interact button; an idle player
// picks nothing up, and a script's press of interact picks up what lies at the player's feet.
TEST(PilotCli, ThePilotWalksToAnItemItSeesAndPressesInteractAndAScriptsPressPicksUpToo) {
  // Declining the offers: a supply bag taken before the plane leaves is a pickup too.
  test::ChildProcess walk({kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "90", "--trace", "positions",
                           "--offers", "decline"});
  ASSERT_EQ(walk.wait(60), 0) << walk.output();
  const std::string& out = walk.output();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\[\s*([0-9.]+)\] pickup "player" )"))) << out;
  double at = std::stod(m[1]);
  std::vector<Traced> v = positions(out);
  std::smatch landed;
  ASSERT_TRUE(std::regex_search(out, landed, std::regex(R"(\[\s*([0-9.]+)\] land "player")")));
  double land = std::stod(landed[1]);
  EXPECT_GT(at, land);
  // Counting starts a second after the landing, so drift at touchdown is not taken for walking.
  EXPECT_GT(walked(v, land + 1, at), 5.f) << "it walked there";

  test::TempDir dir;
  // The unnamed streams close at the end of their statements, so both scripts are on disk before a
  // child reads them.
  std::ofstream(dir / "drop.txt") << "49 give player ammo-762 60\n49 drop player ammo-762 25\n";
  std::ofstream(dir / "press.txt") << "51 press interact\n51.1 release interact\n";
  std::vector<std::string> base{kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "55", "--offers", "decline",
                                "--scenario", (dir / "drop.txt").string()};
  // Both runs get the same drop at second 49. The idle one is the control: the ammunition stays on
  // the ground unless interact is pressed.
  std::vector<std::string> idle = base, pressed = base;
  idle.insert(idle.end(), {"--pilot", "none"});
  pressed.insert(pressed.end(), {"--input", (dir / "press.txt").string()});
  test::ChildProcess a(idle), b(pressed);
  ASSERT_EQ(a.wait(60), 0) << a.output();
  ASSERT_EQ(b.wait(60), 0) << b.output();
  EXPECT_NE(a.output().find("drop \"player\" ammo-762 x25"), std::string::npos) << a.output();
  EXPECT_EQ(a.output().find("pickup \"player\""), std::string::npos) << a.output();
  // The stamp ties the pickup to the press at 51, and x25 to the dropped part rather than the 60
  // given.
  EXPECT_TRUE(std::regex_search(b.output(), std::regex(R"(\[\s*51\.[0-9]+\] pickup "player" ammo-762 x25)"))) << b.output();
}

// A joined client's HUD dump shows its own character: its bars, its ammunition line and the
// shortcut of the fists in its hands.
TEST(PilotCli, AJoinedClientPrintsTheHudOfItsOwnCharacter) {
  // Port 0 lets the system choose a free port, so the client's address has to be read from the
  // host's first line.
  test::ChildProcess host({kBin, "match", "--no-profile", "--listen", "127.0.0.1:0", "--wait-clients", "1",
                           "--wait-seconds", "20", "--max-seconds", "16", "--tunable", "net.peers_per_address=4"});
  ASSERT_TRUE(host.waitFor("\n", 20)) << host.output();
  std::smatch m;
  // A copy that outlives m, since the match results point into the string they were found in.
  std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) << first;
  test::TempDir dir;
  std::ofstream(dir / "idle.txt") << "1 stick 0 0\n";  // a script, so that the client asks for a character
  test::ChildProcess client({kBin, "join", "127.0.0.1:" + m[1].str(), "--max-seconds", "60", "--hud-every", "5",
                             "--input", (dir / "idle.txt").string()});
  // The host's limit of 16 seconds is below the client's 60, so the host is expected to finish
  // first.
  EXPECT_EQ(host.wait(60), 0) << host.output();
  ASSERT_EQ(client.wait(30), 0) << client.output();
  const std::string& out = client.output();
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(hud-state \{"bars":\{"hp":1\.0,"water":0\.0\},"controls":true,)"))) << out;
  EXPECT_NE(out.find(R"({"in_hands":true,"item":"Fists"})"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("ammo":"拳头")"), std::string::npos) << out;
  test::ChildProcess bad({kBin, "join", "127.0.0.1:1", "--hud-every", "0"});
  EXPECT_EQ(bad.wait(20), 2);
}

TEST(PilotCli, ScriptedInputDrivesThePlayerAndAMalformedScriptIsRefusedWithCodeTwo) {
  test::TempDir dir;
  {
    // The inner block closes the file, which flushes it before the child starts.
    std::ofstream f(dir / "walk.txt");
    f << "# forward for five seconds, a look to the right, then stop\n"
         "50 stick 0 1\n"
         "52 drag 40 0\n"
         "55.0 stick 0 0\n"
         "56 press sit\n56.1 release 6\n57 key N\n";
  }
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "65", "--trace", "positions",
                        "--input", (dir / "walk.txt").string()});
  ASSERT_EQ(p.wait(60), 0) << p.output();
  std::vector<Traced> v = positions(p.output());
  // The window stops just short of the first scripted line at 50. A pilot would already be walking
  // here, so standing still shows that the script replaces it.
  EXPECT_LT(walked(v, 40, 49.9), 0.01f) << "the script, not the pilot";
  EXPECT_GT(walked(v, 50, 55), 10.f);
  // Starts after the stick is centred at 55 and the sit press is released at 56.1.
  EXPECT_LT(walked(v, 56.5, 64), 0.01f);
  EXPECT_NE(p.output().find("panel Scoreboard open"), std::string::npos) << "N toggles the scoreboard";

  struct Bad {
    const char* text;
    const char* says;
  } bad[] = {{"12 stick 1\n", "line 1"}, {"x press fire\n", "line 1"}, {"1 press nine\n", "line 1"},
             {"1 key F1\n", "line 1"},   {"\n1 jump\n", "line 2"},     {"1 drag 1 nan\n", "line 1"}};
  for (const Bad& b : bad) {
    {
      std::ofstream f(dir / "bad.txt");
      f << b.text;
    }
    test::ChildProcess q({kBin, "match", "--no-profile", "--input", (dir / "bad.txt").string()});
    EXPECT_EQ(q.wait(30), 2) << b.text;
    EXPECT_NE(q.output().find(b.says), std::string::npos) << q.output();
  }
}


TEST(PilotCli, PointerLinesHoverTheInventorysSlotsIntoTheHudDumpAndBadOnesAreRefused) {
  test::TempDir dir;
  {
    // The fists hang on the melee point, the fourth equipped slot (970..1034 x 526..590).
    std::ofstream f(dir / "hover.txt");
    // The point 1000, 560 lies inside the slot and 5, 5 outside it. The drag lasts from 53 to
    // 53.5.
    f << "50 press inventory\n50.1 release inventory\n"
         "51 pointer-move 1000 560\n"
         "52 pointer-move 5 5\n"
         "53 pointer-drag 1000 560 300 300 0.5\n";
  }
  // A dump each half second puts one at 51.50, 52.50, 53.50 and 54.00, the stamps searched for
  // below.
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "7", "--max-seconds", "54", "--hud-every", "0.5",
                        "--input", (dir / "hover.txt").string()});
  ASSERT_EQ(p.wait(60), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_NE(out.find("panel Inventory open"), std::string::npos);
  // The dot does not match a newline, so the tooltip must be in the dump with that stamp. Its y of
  // 542 is 18 above the pointer's 560, its x the same.
  std::regex shown(R"(\[\s*51\.50\] hud-state .*"tooltip":\{"content":"[^"]*","header":"Fists","pivot":\[1\.0,1\.0\],"x":1000\.0,"y":542\.0\})");
  EXPECT_TRUE(std::regex_search(out, shown)) << "0.2 s after the hover, beside the pointer, open to the left";
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[\s*52\.50\] hud-state .*"tooltip":null)"))) << "gone once the pointer left";
  EXPECT_TRUE(std::regex_search(out, std::regex(R"("point":"MeleeWeapon","slot":\{"ammo":"[^"]*","name":"Fists","num":"1"\})")));
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[\s*53\.50\] hud-state .*"drag":\{"x")"))) << "the icon follows the drag";
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[\s*54\.00\] hud-state .*"drag":null.*"name":"Fists")")))
      << "dropped on nothing: the icon goes, the fists stay";

  // In order: a missing y, a coordinate that is not a number, a missing duration and a negative
  // one.
  const char* bad[] = {"1 pointer-move 5\n", "1 pointer-down 1 nan\n", "1 pointer-drag 1 2 3 4\n", "1 pointer-drag 1 2 3 4 -1\n"};
  for (const char* b : bad) {
    {
      std::ofstream f(dir / "bad.txt");
      f << b;
    }
    test::ChildProcess q({kBin, "match", "--no-profile", "--input", (dir / "bad.txt").string()});
    EXPECT_EQ(q.wait(30), 2) << b;
    EXPECT_NE(q.output().find("line 1"), std::string::npos) << q.output();
  }
}

}  // namespace
}  // namespace valkor
