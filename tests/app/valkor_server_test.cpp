// The dedicated server end to end: real processes over ENet on 127.0.0.1, a small data folder
// (a small map, 3 bots, two zone phases of a few seconds) so that a served match lasts well under
// a minute; every wait bounded, every child ended by its own process id.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// Plays served matches between a server process and joining clients, all on one generated data
// folder, and compares what the processes print. The folder is written first, the server then
// starts on a port chosen by the system, and clients join once that port has been read from its
// output. While several processes run, pump keeps reading from each of them until a condition
// holds, and only then are exit codes collected. The orchestrator tests replace the clients with a
// local HTTP server that answers as the sidecar and records the requests.
const std::string kBin = VALKOR_BIN;

// Phase 0 (the flight) 1 s + 1 s, then the last circle closes in 2 s with 60 damage a second,
// which the difficult level's cap of 8 a hit turns into about 13 s for a player.
void writeSmallData(const std::filesystem::path& dir) {
  // The stream is a temporary, so each file is complete and closed when put returns.
  auto put = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
  put("map.json", R"({"name": "Test Isle", "halfSize": 100, "groundHeight": 0, "centreOfBattle": [0, 0, 0],
    "playerSpawns": [[-5, 0, -5], [5, 0, 5]],
    "airplaneSpawner": {"position": [0, 40, 0], "radius": 60, "offset": [0, 0, 0]},
    "enemySpawner": {"position": [0, 0, 0], "size": [40, 1, 40]}})");
  put("bots.json", R"({"bots": [{"template": "BotRifleman", "HPmax": 120, "Name": "", "Fighting": false}]})");
  put("world.json", R"({"plane": {"seats": 64, "speed": 60, "ejectDistance": 60, "flyDistance": 120},
    "character": {"radius": 0.4, "height": 2.0, "terminalFallSpeed": 25, "timeReleaseParachute": 1, "upForce": 10},
    "zone": {"height": 50}})");
  std::string phases = R"([{"Time": 1, "EscapeTime": 1, "Radius": 80, "Damage": 0, "AirDrop": false},
    {"Time": 1, "EscapeTime": 2, "Radius": 0, "Damage": 60, "AirDrop": false}])";
  std::string zones = "{\"presets\": {";
  const char* keys[] = {"classic.easy", "classic.ordinary", "classic.difficult", "rozi.easy", "rozi.ordinary", "rozi.difficult"};
  // All six presets get the same two phases, so the zone stays short whichever mode and level a
  // test selects. The std::string around the separator is needed because two character pointers
  // cannot be added.
  for (int i = 0; i < 6; ++i) zones += std::string(i ? ", " : "") + "\"" + keys[i] + "\": " + phases;
  put("zones.json", zones + "}}");
  put("hud.json", R"({"screen": {"width": 1280, "height": 720}, "panels": [{"name": "InGameMenu", "LockMouse": false}, {"name": "Map", "LockMouse": false},
    {"name": "Inventory", "LockMouse": false}, {"name": "InventoryTrade", "LockMouse": false},
    {"name": "Scoreboard", "LockMouse": true}, {"name": "Win", "LockMouse": false}, {"name": "Lose", "LockMouse": false}],
    "texts": ["AliveText", "CountdownText", "BroadcastText", "infoText", "AmmoText", "textFPS"],
    "objects": [{"name": "Canvas", "active": true}, {"name": "MiniMap", "active": true},
      {"name": "packageBtn", "active": false}, {"name": "MoveBtn", "active": true}, {"name": "allButtons", "active": true},
      {"name": "fireBtn", "active": true}, {"name": "outPlanebtn", "active": false}, {"name": "allButtonsTip", "active": false},
      {"name": "luckgift", "active": false}, {"name": "weaponAD", "active": false}, {"name": "gifttip", "active": false},
      {"name": "bulletPanel", "active": false}]})");
  put("plugin_standin.json", "{}");
  // The item list, the start-up texts and the name filter's words as shipped.
  for (const char* f : {"items.json", "startup.json", "banned_words.json", "menu.json"})
    std::filesystem::copy_file(std::filesystem::path(VALKOR_DATA_DIR) / f, dir / f);
}

// Reads every child's output in turn (none of them may block on a full pipe) until `done` holds
// or `seconds` pass.
bool pump(std::vector<test::ChildProcess*> children, const std::function<bool()>& done, double seconds) {
  // The limit is stretched by the time scale of ChildProcess, so a scaled run is not cut off here.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * test::ChildProcess::kTimeScale);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    // The byte 0x01 is not expected in the output, so the call is made for its side effect: it
    // reads what has arrived for up to 20 ms and returns. With three children one round takes
    // about 60 ms.
    for (test::ChildProcess* c : children) c->waitFor("\x01", 0.02);
  }
  // The last round of reading may have brought the awaited text just as the time ran out, so the
  // condition is tested once more.
  return done();
}

bool has(const test::ChildProcess& p, const std::string& text) { return p.output().find(text) != std::string::npos; }

// The kill lines a copy printed; each copy calls its own player "player", and that one is the
// other copies' "PlayerCharacter".
std::multiset<std::string> killLines(const std::string& out) {
  // A multiset ignores the order in which a copy printed its kills but keeps duplicates, so a kill
  // printed twice by one copy still makes the sets differ.
  std::multiset<std::string> lines;
  // The capture begins after the bracket that closes the time stamp. The stamp is left out because
  // the two copies may print the same kill at different times.
  std::regex kill(R"(\] (kill [^\n]*))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kill); it != std::sregex_iterator(); ++it)
    lines.insert(std::regex_replace((*it)[1].str(), std::regex("\"player\""), "\"PlayerCharacter\""));
  return lines;
}

// A running server with its data folder. The members are destroyed in reverse order, so the
// process goes before the folder it reads; keep dir declared first.
struct Server {
  test::TempDir dir;
  std::unique_ptr<test::ChildProcess> process;
  std::string port;

  explicit Server(const std::string& matches) {
    writeSmallData(dir.path());
    process = std::make_unique<test::ChildProcess>(std::vector<std::string>{
        kBin, "server", "--data", dir.path().string(), "--listen", "127.0.0.1:0", "--matches", matches, "--set",
        "BotNumber=3", "--set", "SceneStartIndex=2", "--set", "MinimumPlayer=2", "--set", "DisconnectTime=1", "--set",
        "RestartTime=1", "--set", "UpdateTime=0.5"});
    // A constructor cannot use the ASSERT macros, since they return from the function. A failed
    // start therefore leaves port empty, and the tests assert on that before they join.
    EXPECT_TRUE(process->waitFor("listening 127.0.0.1:", 20)) << process->output();
    // The text before the port may arrive ahead of its digits. Waiting for the start of the next
    // line makes sure that the number is complete before it is read.
    process->waitFor("\n[", 5);
    std::smatch m;
    std::string out = process->output();
    if (std::regex_search(out, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) port = m[1].str();
  }
  // Starts a new client on the server's own data folder, so both sides play with the same map,
  // zones and items. The caller owns the process, and port must have been read already.
  std::unique_ptr<test::ChildProcess> join() {
    return std::make_unique<test::ChildProcess>(std::vector<std::string>{
        kBin, "join", "127.0.0.1:" + port, "--data", dir.path().string(), "--max-seconds", "90", "--ready-after", "0.5"});
  }
};

TEST(ValkorServer, TwoMatchesBackToBackWithTheClientsJoiningAgain) {
  Server server("2");
  ASSERT_FALSE(server.port.empty()) << server.process->output();
  for (int match = 1; match <= 2; ++match) {
    // New client processes join for each match, and those of the previous round are gone by then;
    // only the server lives through both.
    auto a = server.join();
    auto b = server.join();
    std::vector<test::ChildProcess*> all = {server.process.get(), a.get(), b.get()};
    // The digest of both clients marks the end of the match. The server is read along with them,
    // because a server blocked on a full pipe would hold up the match.
    ASSERT_TRUE(pump(all, [&] { return has(*a, "digest:") && has(*b, "digest:"); }, 80))
        << "match " << match << "\n" << server.process->output() << "\n--- a\n" << a->output() << "\n--- b\n" << b->output();
    EXPECT_EQ(a->wait(10), 0) << a->output();
    EXPECT_EQ(b->wait(10), 0) << b->output();
    for (test::ChildProcess* c : {a.get(), b.get()}) {
      EXPECT_TRUE(has(*c, "] lobby ready")) << c->output();
      EXPECT_TRUE(has(*c, "] hud CountdownText \"10\"")) << c->output();
      EXPECT_TRUE(has(*c, "] notice \"server stopped\"")) << c->output();
    }
    // Both copies saw the same kills (three bots and the players the zone took).
    auto killsA = killLines(a->output()), killsB = killLines(b->output());
    // Three bots die in a match that runs to its end, so fewer than 3 lines would mean that a copy
    // missed some. This also keeps two empty sets from passing as equal below.
    EXPECT_GE(killsA.size(), 3u) << a->output();
    EXPECT_EQ(killsA, killsB);
    EXPECT_TRUE(has(*server.process, "match " + std::to_string(match) + ": winner")) << server.process->output();
  }
  // No signal is sent here: the server has to stop by itself after the second match.
  EXPECT_EQ(server.process->wait(30), 0) << server.process->output();
  const std::string& out = server.process->output();
  for (const char* line : {"] log Start Server", "] log Game is over", "] server Match is over", "] server Stopped Host.",
                           "] server Restart hosting..", "matches: 2"})
    EXPECT_TRUE(out.find(line) != std::string::npos) << line << "\n" << out;
}

TEST(ValkorServer, ASigtermMidMatchEndsEveryClientsMatchWithServerClosing) {
  Server server("0");
  ASSERT_FALSE(server.port.empty()) << server.process->output();
  auto a = server.join();
  auto b = server.join();
  std::vector<test::ChildProcess*> all = {server.process.get(), a.get(), b.get()};
  // Mid-match: the gathering countdown of the battle scene runs on both copies.
  auto midMatch = [](const test::ChildProcess& c) { return has(c, "] hud CountdownText \"5\""); };
  ASSERT_TRUE(pump(all, [&] { return midMatch(*a) && midMatch(*b); }, 40))
      << server.process->output() << "\n--- a\n" << a->output() << "\n--- b\n" << b->output();
  ASSERT_EQ(::kill(server.process->pid(), SIGTERM), 0);
  // All three are still read during the shutdown, so none can block on its last lines before it
  // exits.
  ASSERT_TRUE(pump(all, [&] { return has(*a, "digest:") && has(*b, "digest:"); }, 20))
      << server.process->output() << "\n--- a\n" << a->output() << "\n--- b\n" << b->output();
  // A stop by signal counts as a normal end: the server has to handle SIGTERM and exit with 0, not
  // be killed by it.
  EXPECT_EQ(server.process->wait(10), 0) << server.process->output();
  for (test::ChildProcess* c : {a.get(), b.get()}) {
    EXPECT_EQ(c->wait(10), 0) << c->output();
    EXPECT_TRUE(has(*c, "] notice \"server closing\"")) << c->output();
    EXPECT_TRUE(has(*c, "ended: server closing")) << c->output();
  }
  EXPECT_TRUE(has(*server.process, "] server server closing")) << server.process->output();
}

// The child inherits the sidecar's port from the environment, as under the orchestrator.
struct SidecarPort {
  // Must be constructed before the child starts, as a process copies the environment at its start.
  // The last argument replaces a value that is already set.
  explicit SidecarPort(int port) { ::setenv("AGONES_SDK_HTTP_PORT", std::to_string(port).c_str(), 1); }
  // Clearing the variable in the destructor also covers a test that returns early from a failed
  // assertion, so later tests do not inherit the port.
  ~SidecarPort() { ::unsetenv("AGONES_SDK_HTTP_PORT"); }
};

TEST(ValkorServer, UnderTheOrchestratorOneMatchIsPlayedAndEveryStepReported) {
  test::LocalHttpServer sidecar;
  for (const char* path : {"/ready", "/health", "/shutdown"}) sidecar.serve(path, "{}", "application/json");
  // No client joins in this test, so the label that sets the minimum of players to 0 is what lets
  // the match begin with bots alone.
  sidecar.serve("/gameserver",
                R"({"objectMeta": {"labels": {"valkor/min-players": "0", "valkor/level": "2"}}, "status": {"state": "Allocated"}})",
                "application/json");
  SidecarPort env(sidecar.port());
  test::TempDir dir;
  writeSmallData(dir.path());
  test::ChildProcess server({kBin, "server", "--orchestrator", "agones", "--data", dir.path().string(), "--listen",
                             "127.0.0.1:0", "--set", "BotNumber=3", "--set", "DisconnectTime=0", "--set", "RestartTime=0"});
  EXPECT_EQ(server.wait(60), 0) << server.output();
  EXPECT_TRUE(has(server, "] server Allocated")) << server.output();
  EXPECT_TRUE(has(server, "match 1: winner")) << server.output();
  EXPECT_TRUE(has(server, "matches: 1")) << server.output();
  auto r = sidecar.requests();
  // front() and back() on an empty list are undefined, so the size is asserted first. Four is one
  // request for each path served.
  ASSERT_GE(r.size(), 4u);
  // Order matters at both ends: ready comes before everything else, and shutdown is the last word.
  // A POST is recorded with its method, the read of the game server by its path alone.
  EXPECT_EQ(r.front(), "POST /ready");
  EXPECT_EQ(r.back(), "POST /shutdown");
  EXPECT_NE(std::find(r.begin(), r.end(), "POST /health"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "/gameserver"), r.end());
}

TEST(ValkorServer, UnderTheOrchestratorASilentSidecarEndsTheServerWithCodeOne) {
  int port = 0;
  {
    // The server lives only for this block. It supplies a port that was free a moment ago and on
    // which nothing answers once it is gone.
    test::LocalHttpServer gone;
    port = gone.port();
  }
  SidecarPort env(port);
  test::TempDir dir;
  writeSmallData(dir.path());
  test::ChildProcess server({kBin, "server", "--orchestrator", "agones", "--data", dir.path().string(), "--listen",
                             "127.0.0.1:0", "--set", "OrchestratorReadySeconds=2"});
  // Code 1 is a failure at run time, unlike the 2 of a usage error. The ready limit of 2 seconds
  // lies far below the wait of 30.
  EXPECT_EQ(server.wait(30), 1) << server.output();
}

TEST(ValkorServer, SettingsAreCheckedAndListedByHelp) {
  test::ChildProcess help({kBin, "server", "--help"});
  EXPECT_EQ(help.wait(10), 0);
  for (const char* name : {"MinimumPlayer", "VALKOR_SERVER_MINIMUMPLAYER", "RestartTime", "LogLineSize", "Listen"})
    EXPECT_TRUE(has(help, name)) << name << "\n" << help.output();

  // The limit of 1 second bounds the run should the bad value be accepted: the test then fails on
  // the exit code and does not sit out its wait.
  test::ChildProcess bad({kBin, "server", "--set", "MinimumPlayer=lots", "--max-seconds", "1"});
  EXPECT_EQ(bad.wait(10), 2) << bad.output();
  // The largest port number is 65535, so 99999 has the right form but is out of range.
  test::ChildProcess badListen({kBin, "server", "--listen", "127.0.0.1:99999", "--max-seconds", "1"});
  EXPECT_EQ(badListen.wait(10), 2) << badListen.output();
  ::setenv("VALKOR_SERVER_RESTARTTIME", "soon", 1);
  // A bad value from the environment is refused just like one from a flag. The variable is removed
  // right afterwards, since the next child would inherit it.
  test::ChildProcess badEnv({kBin, "server", "--max-seconds", "1"});
  EXPECT_EQ(badEnv.wait(10), 2) << badEnv.output();
  ::unsetenv("VALKOR_SERVER_RESTARTTIME");
  // A flag overrides the environment: the server runs (and stops at its time limit).
  ::setenv("VALKOR_SERVER_LISTEN", "not an address", 1);
  // The address in the environment is invalid, so a server that checked it before applying the
  // flag would exit with 2 instead of listening.
  test::ChildProcess flagWins({kBin, "server", "--listen", "127.0.0.1:0", "--max-seconds", "1"});
  EXPECT_EQ(flagWins.wait(15), 0) << flagWins.output();
  EXPECT_TRUE(has(flagWins, "listening 127.0.0.1:")) << flagWins.output();
  ::unsetenv("VALKOR_SERVER_LISTEN");
}

}  // namespace
}  // namespace valkor
