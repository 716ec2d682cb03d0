// The program end to end: real processes, real UDP on 127.0.0.1 only, every wait bounded.

#include <gtest/gtest.h>

#include <regex>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/unwritable_profile.h"

namespace valkor {
namespace {

// Runs the match, join and profile subcommands of the built binary as separate processes and
// checks their exit codes and output. Scenario files written to a temporary directory script what
// happens at given seconds, so exact lines can be expected from a match that is otherwise played
// by bots. Runs that should play alike are compared by digest, while refused input has to end with
// code 2. Where one process depends on another, the order matters: a host's port is read from its
// output before a client starts, and a profile is written before it is read.
const std::string kBin = VALKOR_BIN;

using test::digestOf;

TEST(ValkorCli, AMatchEndsWithAResultAndTheSameSeedGivesTheSameDigest) {
  std::string digests[2];
  for (auto& d : digests) {
    // Both runs get the same arguments, so a difference between the digests comes from the program
    // and not from the test.
    test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "5", "--max-seconds", "60"});
    ASSERT_EQ(p.wait(60), 0) << p.output();
    EXPECT_NE(p.output().find("hud CountdownText \"10\""), std::string::npos);
    EXPECT_NE(p.output().find("match battle start"), std::string::npos);
    EXPECT_NE(p.output().find("\nresult: "), std::string::npos);
    d = digestOf(p.output());
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[0], digests[1]);
}

// Bots fight: deaths come from shots more than from the zone, and every kill is credited.
TEST(ValkorCli, BotsFightSoCombatDeathsOutnumberZoneDeaths) {
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "3", "--mode", "classic", "--players", "20"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  const std::string& out = p.output();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("\ndeaths: combat (\\d+) zone (\\d+)\n"))) << out;
  int combat = std::stoi(m[1].str()), zone = std::stoi(m[2].str());
  // Strictly more: an equal number of combat and zone deaths fails too.
  EXPECT_GT(combat, zone);
  int credited = 0, lines = 0;
  // The pattern starts with a newline but does not end with one. Matches of the iterator cannot
  // overlap, so a trailing newline would be used up by one line and the next line, left without
  // its leading newline, would be skipped.
  const std::regex killLine("\nkills: \"[^\"]*\" (\\d+)");
  for (std::sregex_iterator it(out.begin(), out.end(), killLine), end; it != end; ++it) {
    credited += std::stoi((*it)[1].str());
    ++lines;
  }
  EXPECT_EQ(lines, 20) << "a line per character";
  // The kills of all characters add up to the combat deaths alone, so a zone death must be
  // credited to nobody and no combat death may go without a killer.
  EXPECT_EQ(credited, combat);
}

// --until battle plays on after the player's match until one character is left.
TEST(ValkorCli, UntilBattlePlaysOnToTheWinner) {
  test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "3", "--players", "20", "--until", "battle"});
  ASSERT_EQ(p.wait(120), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_NE(out.find("match battle end winner \""), std::string::npos) << out;
  EXPECT_NE(out.find("\nwinner: \""), std::string::npos);
  std::smatch m;
  // The two kinds of death are added up because the zone may take some of the characters: of 20
  // players one survives, which leaves 19 however they split.
  ASSERT_TRUE(std::regex_search(out, m, std::regex("\ndeaths: combat (\\d+) zone (\\d+)\n")));
  EXPECT_EQ(std::stoi(m[1].str()) + std::stoi(m[2].str()), 19) << "everyone but the winner";
}

// The navigation mesh built in one run is loaded by the next from the cache directory, and the
// match plays the same.
TEST(ValkorCli, TheNavigationMeshCacheServesTheNextRunTheSameMatch) {
  test::TempDir dir;
  // Indexed by run: the first must build the mesh, as the temporary directory starts empty, and
  // the second must find it there. The runs therefore cannot be swapped or given separate
  // directories.
  const char* seen[2] = {"navigation mesh built in", "navigation mesh loaded from the cache in"};
  std::string digests[2];
  for (int i = 0; i < 2; ++i) {
    test::ChildProcess p({kBin, "match", "--no-profile", "--seed", "5", "--max-seconds", "40", "--verbose",
                          "--nav-cache", (dir / "nav").string()});
    ASSERT_EQ(p.wait(60), 0) << p.output();
    EXPECT_NE(p.output().find(seen[i]), std::string::npos) << i;
    digests[i] = digestOf(p.output());
  }
  EXPECT_FALSE(digests[0].empty());
  // The two outputs differ at least in the line about the mesh, so equal digests also show that
  // this line does not count towards them.
  EXPECT_EQ(digests[0], digests[1]);
  // Checked on disk as well, so the cache is known to be in the directory that was asked for.
  EXPECT_FALSE(std::filesystem::is_empty(dir / "nav"));
}

// The game's log lines are printed with --verbose but stay out of the digest.
TEST(ValkorCli, VerboseLogLinesLeaveTheDigestAlone) {
  std::string digests[2];
  bool verbose[2] = {false, true};
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args{kBin, "match", "--no-profile", "--seed", "5", "--max-seconds", "40"};
    if (verbose[i]) args.push_back("--verbose");
    test::ChildProcess p(args);
    ASSERT_EQ(p.wait(60), 0) << p.output();
    // Compares presence with the flag, so the check works both ways: log lines must show up with
    // --verbose and must be absent without it.
    EXPECT_EQ(p.output().find("] log ") != std::string::npos, verbose[i]);
    digests[i] = digestOf(p.output());
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[0], digests[1]);
}

// Every usage error exits with 2 and says what was wrong; numbers out of range are refused, not
// wrapped; help and version are no error.
TEST(ValkorCli, BadArgumentsAreRefusedWithCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // on stderr (or stdout for help)
  };
  // The seed 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit number
  // can hold; wrapped, it would become 0. "7x" begins like a number, so the whole text has to be
  // read, not just its start. "inf" and "nan" are accepted by the usual floating-point parsers and
  // need a refusal of their own, since neither can bound a run.
  const Case cases[] = {
      {{"match", "--players", "30"}, 2, "--players"},
      {{"match", "--listen", "nowhere"}, 2, "HOST:PORT"},
      {{"match", "--seed", "-1"}, 2, "--seed"},
      {{"match", "--seed", "18446744073709551616"}, 2, "--seed"},
      {{"match", "--seed", "7x"}, 2, "--seed"},
      {{"match", "--max-seconds", "0"}, 2, "--max-seconds"},
      {{"match", "--max-seconds", "inf"}, 2, "--max-seconds"},
      {{"match", "--max-seconds", "nan"}, 2, "--max-seconds"},
      {{"match", "--wait-clients", "99999999999"}, 2, "--wait-clients"},
      {{"match", "--wait-seconds", "-1"}, 2, "--wait-seconds"},
      {{"match", "--ad-seconds", "-3"}, 2, "--ad-seconds"},
      {{"match", "--bogus"}, 2, "--bogus"},
      {{"join"}, 2, "address"},
      {{"join", "1.2.3.4"}, 2, "HOST:PORT"},
      {{"join", "127.0.0.1:1", "--connect-seconds", "-5"}, 2, "--connect-seconds"},
      {{}, 2, "subcommand"},
      {{"--help"}, 0, "match"},
      {{"--version"}, 0, "."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{kBin};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test::ChildProcess p(args);
    // The last argument labels a failure. The case without arguments needs its own label because
    // back() on an empty vector is undefined.
    std::string shown = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(p.wait(20), c.code) << shown << "\n" << p.output();
    EXPECT_NE(p.output().find(c.says), std::string::npos) << shown << "\n" << p.output();
  }
}

TEST(ValkorCli, AClientOnTheHostsPortSeesTheCountdown) {
  // Every peer of a loopback test comes from 127.0.0.1: the test sets the cap it relies on.
  test::ChildProcess host({kBin, "match", "--no-profile", "--listen", "127.0.0.1:0", "--wait-clients", "1",
                           "--wait-seconds", "20", "--max-seconds", "14", "--tunable", "net.peers_per_address=4"});
  // Port 0 lets the system choose a free port, so the client cannot be started until the host has
  // printed which one it got. The host waits up to 20 seconds for one client, which leaves time to
  // read the line and start the client.
  ASSERT_TRUE(host.waitFor("\n", 20)) << host.output();
  std::smatch m;
  std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) << first;
  std::string port = m[1].str();
  // A host that echoed the requested 0 would still match the pattern, but nobody could connect to
  // it.
  ASSERT_NE(port, "0");

  test::ChildProcess client({kBin, "join", "127.0.0.1:" + port, "--max-seconds", "60"});
  // The host is waited for first because its limit of 14 is the shorter one; the client, with a
  // limit of 60, is expected to end after it.
  EXPECT_EQ(host.wait(60), 0) << host.output();
  EXPECT_EQ(client.wait(30), 0) << client.output();
  EXPECT_NE(host.output().find("clients: 1"), std::string::npos) << host.output();
  // The battle starts when the client is ready in the lobby; a loaded machine may take a second or
  // two to build the client's battle scene, so the first numbers can be gone by then.
  EXPECT_NE(client.output().find("hud CountdownText \"5\""), std::string::npos) << client.output();
  EXPECT_NE(client.output().find("hud CountdownText \"1\""), std::string::npos) << client.output();
  EXPECT_NE(client.output().find("ended: "), std::string::npos) << client.output();
}

TEST(ValkorCli, AScenarioHitsThePlayerAndAFatalHitEndsTheMatchOnTheLossScreen) {
  test::TempDir dir;
  std::string file = (dir.path() / "hits.txt").string();
  {
    // The enclosing block closes the stream, so the whole script is on disk before the run below
    // opens it.
    std::ofstream f(file);
    // On easy every hit takes at most 4: the 25th hit of the second second is fatal. Dummy (100 HP)
    // dies in the same frame, the player's last: the summary still places it.
    f << "# a hit after the battle started, then enough to die\n"
         "0 spawn Dummy\n"
         "12.0 damage player 30 -1\n";
    // Dummy's hits stand before the player's although both carry the time 13.0, so that Dummy is
    // dead by the time the player's fatal hit ends the match.
    for (int i = 0; i < 25; ++i) f << "13.0 damage Dummy 30 -1\n";
    for (int i = 0; i < 25; ++i) f << "13.0 damage player 30 -1\n";
  }
  test::ChildProcess p({kBin, "match", "--no-profile", "--scenario", file, "--max-seconds", "60"});
  ASSERT_EQ(p.wait(60), 0) << p.output();
  const std::string& out = p.output();
  // The script asks for 30 damage, but the cap of 4 applies: 100 - 4 = 96.
  EXPECT_NE(out.find("hit \"player\" -4 hp 96"), std::string::npos) << out;
  EXPECT_NE(out.find("panel Lose open"), std::string::npos) << out;
  EXPECT_NE(out.find("result: lose rank"), std::string::npos) << out;
  EXPECT_NE(out.find("players: "), std::string::npos) << out;
  // The placing carries the time of death, 13.00, which is the stamp of the scripted hits.
  EXPECT_TRUE(std::regex_search(out, std::regex("\nplacing: [0-9]+ \"Dummy\" 13\\.00\n"))) << out;

  std::string bad = (dir.path() / "bad.txt").string();
  // The time field is a word, so the script cannot be read. The run must refuse it with code 2 and
  // name the line rather than play without it.
  std::ofstream(bad) << "soon damage player 30 -1\n";
  test::ChildProcess q({kBin, "match", "--no-profile", "--scenario", bad});
  EXPECT_EQ(q.wait(20), 2);
  EXPECT_NE(q.output().find("line 1"), std::string::npos) << q.output();
}

TEST(ValkorCli, ScenarioItemLinesGiveDropPickUpEquipAndShowTheInventory) {
  test::TempDir dir;
  std::string file = (dir.path() / "items.txt").string();
  std::ofstream(file) << "1 give player ammo-762 60\n"
                         "2 drop player ammo-762 25\n"
                         "3 inventory player\n"
                         "4 pickup player\n"
                         "5 give player helmet 1\n"
                         "6 inventory player\n"
                         "7 drop player ak 1\n"
                         "8 give player nothing-such 1\n";
  test::ChildProcess p({kBin, "match", "--no-profile", "--scenario", file, "--max-seconds", "10"});
  ASSERT_EQ(p.wait(60), 0) << p.output();
  const std::string& out = p.output();
  // In an inventory line the ids come first and their counts follow in the same order. Of the 60
  // rounds given, 25 are dropped, which leaves "1,35,"; after the pick-up and the helmet the
  // counts read "1,60,1,". Each line is searched from the start of the output, so the order of the
  // lines is not checked.
  for (const char* line : {"equip \"player\" fists", "drop \"player\" ammo-762 x25", "inventory \"player\" VK0,VK9,|1,35,|-1,-1,|-1,-1,",
                           "pickup \"player\" ammo-762 x25", "item ammo-762 removed", "equip \"player\" helmet",
                           "inventory \"player\" VK0,VK9,VK13,|1,60,1,|-1,-1,-1,|-1,-1,-1,", "line 7: \"player\" holds no ak",
                           "line 8: no item \"nothing-such\""})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  std::string bad = (dir.path() / "bad.txt").string();
  // Unlike an unknown item, a count that is not a number makes the line itself unreadable, which
  // is refused with code 2.
  std::ofstream(bad) << "1 give player ak many\n";
  test::ChildProcess q({kBin, "match", "--no-profile", "--scenario", bad});
  EXPECT_EQ(q.wait(20), 2);
}

// --hud-every prints the HUD as JSON lines stamped at the asked cadence, outside the digest; a
// scenario chats with quoted text (a "#" inside the quotes is text) and the line arrives rebuilt.
TEST(ValkorCli, TheHudIsPrintedEverySoOftenAndAScenarioChats) {
  test::TempDir dir;
  std::string file = (dir.path() / "chat.txt").string();
  // Once the C++ escapes are resolved, the file holds the text in quotes with \"#1\" inside it,
  // then a real comment after the closing quote. A reader that cut the line at the first "#" would
  // lose the end of the message and its closing quote.
  std::ofstream(file) << "2 chat player \"<b>gg</b> \\\"#1\\\"\"  # a comment\n";
  std::string digests[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args{kBin, "match", "--no-profile", "--seed", "5", "--max-seconds", "30", "--scenario", file};
    // Only the second run prints the HUD, so the digests compared at the end differ in nothing but
    // this option.
    if (i == 1) args.insert(args.end(), {"--hud-every", "10"});
    test::ChildProcess p(args);
    ASSERT_EQ(p.wait(60), 0) << p.output();
    const std::string& out = p.output();
    // The tags around "gg" are gone, while the closing colour tag in front of it belongs to the
    // line built around the message. The inner quotes are printed escaped.
    EXPECT_NE(out.find(" : </color>gg \\\"#1\\\"\"\n"), std::string::npos) << out;
    int states = 0;
    // Searching on from at + 1 steps past the hit just counted; starting at the same position
    // again would never end.
    for (size_t at = out.find("] hud-state {"); at != std::string::npos; at = out.find("] hud-state {", at + 1)) ++states;
    // A run of 30 seconds with one state every 10 gives 3. A fourth would mean that both the start
    // and the end were printed.
    EXPECT_EQ(states, i == 0 ? 0 : 3) << out;
    if (i == 1) {
      EXPECT_NE(out.find("[  10.00] hud-state {"), std::string::npos) << out;
      EXPECT_TRUE(std::regex_search(out, std::regex("hud-state \\{\"bars\":\\{\"hp\":[0-9.]+,"))) << out;
      EXPECT_NE(out.find("\"panels\":["), std::string::npos);
      EXPECT_NE(out.find("\"pointer_lock\":"), std::string::npos);
    }
    digests[i] = digestOf(out);
  }
  EXPECT_EQ(digests[0], digests[1]) << "looking at the HUD changes nothing";

  std::string bad = (dir.path() / "bad.txt").string();
  std::ofstream(bad) << "1 chat player unquoted\n";
  test::ChildProcess q({kBin, "match", "--no-profile", "--scenario", bad});
  EXPECT_EQ(q.wait(20), 2);
  EXPECT_NE(q.output().find("chat <character>"), std::string::npos) << q.output();
  // An interval of 0 has no next time to print at, so it is refused like any other bad argument.
  test::ChildProcess r({kBin, "match", "--hud-every", "0"});
  EXPECT_EQ(r.wait(20), 2);
}

TEST(ValkorCli, ScenarioCombatLinesAimFireAndThrow) {
  test::TempDir dir;
  std::string file = (dir.path() / "fight.txt").string();
  std::ofstream(file) << "1 give player ak 1\n"
                         "1 give player ammo-762 60\n"
                         "1 give player grenade 1\n"
                         "2 aim player 0 1.5 0\n"
                         "2.5 fire player 0.5\n"
                         "4 throw player\n"
                         "5 throw player\n";
  test::ChildProcess p({kBin, "match", "--no-profile", "--scenario", file, "--max-seconds", "9"});
  ASSERT_EQ(p.wait(60), 0) << p.output();
  const std::string& out = p.output();
  // The first shot leaves 29, so the magazine started with 30. At 0.1 s a shot, the fourth shot
  // leaves 26 and must occur within the half second, while a sixth would leave 24 and must not. A
  // fifth, leaving 25, is not checked either way, as it falls near the end of the burst.
  for (const char* line : {"shot \"player\" ak ammo 29/60", "shot \"player\" ak ammo 26/60", "throw \"player\" grenade",
                           "explode grenade at (", "line 7: \"player\" holds nothing to throw"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("shot \"player\" ak ammo 24/60"), std::string::npos) << "half a second at 0.1 s a shot";
  // In turn: a duration that is no number, an aim with two coordinates instead of three, a
  // coordinate that is not a number, and a throw without a character.
  for (const char* bad : {"1 fire player forever\n", "1 aim player 1 2\n", "1 aim player 1 nan 3\n", "1 throw\n"}) {
    std::string path = (dir.path() / "bad.txt").string();
    std::ofstream(path, std::ios::trunc) << bad;
    test::ChildProcess q({kBin, "match", "--no-profile", "--scenario", path});
    EXPECT_EQ(q.wait(20), 2) << bad;
  }
}

TEST(ValkorCli, TheProfileToolReadsWhatAMatchWrote) {
  test::TempDir dir;
  std::string profile = dir.path().string();
  test::ChildProcess m({kBin, "match", "--profile", profile, "--max-seconds", "30"});
  ASSERT_EQ(m.wait(60), 0) << m.output();
  EXPECT_NE(m.output().find("event tutorial_begin"), std::string::npos);
  test::ChildProcess get({kBin, "profile", "--profile", profile, "get", "FirstPlay"});
  EXPECT_EQ(get.wait(20), 0);
  EXPECT_NE(get.output().find("1"), std::string::npos) << get.output();
  // The same directory is used again, so this run starts with what the first one stored.
  test::ChildProcess again({kBin, "match", "--profile", profile, "--max-seconds", "30"});
  ASSERT_EQ(again.wait(60), 0);
  EXPECT_EQ(again.output().find("event tutorial_begin"), std::string::npos) << "the second match skips the tutorial";
}

// The program's own exit codes: an empty key is a usage error; a write that meets a lock held by
// another process waits the busy timeout, then fails with the reason instead of printing the value.
TEST(ValkorCli, TheProfileToolRefusesEmptyKeysAndReportsWritesItCouldNotStore) {
  test::TempDir dir;
  std::string profile = dir.path().string();
  test::ChildProcess empty({kBin, "profile", "--profile", profile, "set", "", "5"});
  EXPECT_EQ(empty.wait(20), 2);
  EXPECT_NE(empty.output().find("a profile key cannot be empty"), std::string::npos) << empty.output();

  // Stores a known value before the lock is taken, so the read further down can tell an untouched
  // profile from a changed one.
  test::ChildProcess set({kBin, "profile", "--profile", profile, "set", "coin", "300"});
  ASSERT_EQ(set.wait(20), 0) << set.output();
  for (const auto& c : test::unwritableProfiles()) {
    // The table describes several ways to make a profile unwritable; only the lock held by another
    // process is of interest here.
    if (c.code != WriteStatus::Locked) continue;
    // The call puts the lock in place and returns the function that removes it. The lock has to
    // last until both commands below have run.
    auto lift = c.make(dir / "profile.db");
    test::ChildProcess locked({kBin, "profile", "--profile", profile, "set", "coin", "200"});
    EXPECT_EQ(locked.wait(30), 1) << locked.output();
    EXPECT_NE(locked.output().find("locked by another process"), std::string::npos) << locked.output();
    EXPECT_EQ(locked.output().find("coin = 200"), std::string::npos) << locked.output();
    test::ChildProcess get({kBin, "profile", "--profile", profile, "get", "coin"});
    EXPECT_EQ(get.wait(20), 0);
    // Read while the lock is still held: the old value must be readable, and nothing of the
    // refused 200 may show. The comparison is exact, so the command prints the bare value and a
    // newline.
    EXPECT_EQ(get.output(), "300\n");
    // Releases the profile before the next entry and before the temporary directory goes away.
    lift();
  }
}

}  // namespace
}  // namespace valkor
