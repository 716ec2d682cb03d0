// Recordings, replays, the match picture and the spectator page, end to end: real processes on
// 127.0.0.1 only, every wait bounded, every child ended by its own process id.

#include <gtest/gtest.h>

#include <httplib.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/session/replay.h"
#include "game/session/spectator_state.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

const std::string kBin = VALKOR_BIN;
const std::string kData = VALKOR_DATA_DIR;

using test::digestOf;

// The stamped timeline lines of a run's output.
std::vector<std::string> timelineOf(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] == '[') lines.push_back(l);
  return lines;
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One short recorded match, made once for the tests that only read it.
class RecordedMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    file_ = (*dir_ / "match.rec").string();
    test::ChildProcess p({kBin, "match", "--no-profile", "--players", "40", "--seed", "5", "--record", file_});
    ASSERT_EQ(p.wait(120), 0) << p.output();
    output_ = p.output();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static test::TempDir* dir_;
  static std::string file_;
  static std::string output_;
};
test::TempDir* RecordedMatch::dir_ = nullptr;
std::string RecordedMatch::file_;
std::string RecordedMatch::output_;

TEST_F(RecordedMatch, ReplaysTwiceToTheSameDigest) {
  std::string digests[2];
  std::vector<std::string> lines[2];
  for (int i = 0; i < 2; ++i) {
    test::ChildProcess p({kBin, "replay", file_});
    ASSERT_EQ(p.wait(120), 0) << p.output();
    digests[i] = digestOf(p.output());
    lines[i] = timelineOf(p.output());
    EXPECT_NE(p.output().find("ended: server stopped"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("went their own way"), std::string::npos) << p.output();
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[0], digests[1]);
  EXPECT_EQ(lines[0], lines[1]);
  // A joined copy's view: the deaths the host announced reach it.
  EXPECT_TRUE(std::any_of(lines[0].begin(), lines[0].end(), [](auto& l) { return l.find("] kill ") != std::string::npos; }));
}

TEST_F(RecordedMatch, BadRecordingsAreRefusedWithTheirReason) {
  std::string good = readFile(file_);
  ASSERT_GT(good.size(), 1000u);
  test::TempDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  std::string flipped = good;
  flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x5A);
  flipped[good.size() / 2 + 1] = char(0xFF);
  // The same content but one file changed: the recording names it.
  std::filesystem::path other = dir / "data";
  std::filesystem::copy(kData, other, std::filesystem::copy_options::recursive);
  std::ofstream(other / "zones.json", std::ios::app) << "\n";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"replay", (dir / "missing.rec").string()}, "missing.rec"},
      {{"replay", write("empty.rec", "")}, "not a recording"},
      {{"replay", write("text.rec", "hello, world\n")}, "not a recording"},
      {{"replay", write("half.rec", good.substr(0, good.size() / 2))}, "truncated"},
      {{"replay", write("flipped.rec", flipped)}, "fails its check"},
      {{"replay", file_, "--data", other.string()}, "zones.json"},
      {{"report", write("cut.rec", good.substr(0, good.size() - 3)), "--out", (dir / "x.png").string()}, "truncated"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kBin};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ChildProcess p(argv);
    EXPECT_EQ(p.wait(60), 2) << c.args[1] << "\n" << p.output();
    EXPECT_NE(p.output().find(c.says), std::string::npos) << c.args[1] << "\n" << p.output();
  }
  EXPECT_NE(test::ChildProcess({kBin, "replay", file_, "--data", other.string()}).wait(60), 0);
}

TEST_F(RecordedMatch, ThePictureHasItsSizeAndADrawing) {
  test::TempDir dir;
  std::string png = (dir / "match.png").string(), svg = (dir / "match.svg").string();
  test::ChildProcess a({kBin, "report", file_, "--out", png});
  ASSERT_EQ(a.wait(120), 0) << a.output();
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1100);
  // A drawing, not a blank: many colours, and the legend's column carries text (light pixels).
  std::set<uint32_t> colours;
  size_t lightInLegend = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      if (x > 1120 && p[0] > 200 && p[1] > 200) ++lightInLegend;
    }
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GT(lightInLegend, 2000u);

  test::ChildProcess b({kBin, "report", file_, "--out", svg, "--width", "800"});
  ASSERT_EQ(b.wait(120), 0) << b.output();
  std::string text = readFile(svg);
  EXPECT_NE(text.find("width=\"800\" height=\"550\""), std::string::npos);
  EXPECT_NE(text.find("<text"), std::string::npos);
  EXPECT_NE(text.find(">Placings</text>"), std::string::npos);
  // The placing table names the fallen (bot names are Chinese) as text, best placed first: the
  // best placed of them is in it however many rows fit.
  std::string best;
  int bestRank = 1 << 30;
  const std::regex placing("placing: ([0-9]+) \"([^\"]+)\"");
  for (std::sregex_iterator it(output_.begin(), output_.end(), placing), end; it != end; ++it)
    if (int rank = std::stoi((*it)[1].str()); rank < bestRank) {
      bestRank = rank;
      best = (*it)[2].str();
    }
  ASSERT_FALSE(best.empty()) << output_;
  EXPECT_NE(text.find(">" + best + "</text>"), std::string::npos) << best;
  EXPECT_EQ(text.find("<script"), std::string::npos);

  test::ChildProcess c({kBin, "report", file_, "--out", (dir / "match.gif").string()});
  EXPECT_EQ(c.wait(60), 1);
  EXPECT_NE(c.output().find(".png or .svg"), std::string::npos) << c.output();
}

// Starts `valkor replay --spectate` on a free port; the base address, or empty.
std::string startSpectator(test::ChildProcess& p) {
  if (!p.waitFor("spectate http://", 20) || !p.waitFor("/\n", 5)) return {};
  std::smatch m;
  std::string out = p.output();
  if (!std::regex_search(out, m, std::regex("spectate http://(127\\.0\\.0\\.1:[0-9]+)/"))) return {};
  return m[1].str();
}

TEST_F(RecordedMatch, TheSpectatorServesItsPageToItsOwnHostAndCapsItsViewers) {
  test::ChildProcess p({kBin, "replay", file_, "--spectate", "127.0.0.1:0", "--viewers", "1"});
  std::string at = startSpectator(p);
  ASSERT_FALSE(at.empty()) << p.output();
  std::string host = at.substr(0, at.find(':'));
  int port = std::stoi(at.substr(at.find(':') + 1));

  httplib::Client cli(host, port);
  cli.set_read_timeout(5, 0);
  auto page = cli.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("<pre id=\"state\">"), std::string::npos);
  // Nothing is loaded from another address, and names never become markup.
  EXPECT_EQ(page->body.find("src=\"http"), std::string::npos);
  EXPECT_EQ(page->body.find("href=\"http"), std::string::npos);
  EXPECT_EQ(page->body.find("innerHTML"), std::string::npos);
  EXPECT_EQ(cli.Get("/etc/passwd")->status, 404);
  auto map = cli.Get("/map");
  ASSERT_TRUE(map);
  EXPECT_NE(map->body.find("\"obstacles\""), std::string::npos);

  httplib::Client other(host, port);
  other.set_read_timeout(5, 0);
  EXPECT_EQ(other.Get("/", {{"Host", "attacker.example:" + std::to_string(port)}})->status, 403);
  EXPECT_EQ(other.Post("/control?paused=1", "", "text/plain")->status, 403);  // not the page's own request

  // One viewer watches; a second one is refused while the first holds its place. The stream's
  // first state carries the world items; later ones only when the items changed, which they do
  // not in the replay's first second (the countdown before the plane).
  std::atomic<int> events{0}, withItems{0};
  std::atomic<bool> watching{false}, firstHadItems{false};
  std::thread viewer([&] {
    httplib::Client v(host, port);
    v.set_read_timeout(5, 0);
    v.Get("/events", [&](const char* data, size_t len) {
      std::string chunk(data, len);
      if (chunk.find("data: {") != std::string::npos) {
        bool items = chunk.find("\"items\":[") != std::string::npos;
        if (events == 0) firstHadItems = items;
        withItems += items;
        watching = true;
        ++events;
      }
      return events < 8;
    });
  });
  for (int i = 0; i < 200 && !watching; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(watching);
  auto refused = other.Get("/events");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  viewer.join();
  EXPECT_GE(events.load(), 2);
  EXPECT_TRUE(firstHadItems);
  EXPECT_LT(withItems.load(), events.load());

  // The page's pause reaches the replay: the states that follow say so.
  auto paused = other.Post("/control?paused=1", {{"X-Valkor-Control", "1"}}, "", "text/plain");
  ASSERT_TRUE(paused);
  EXPECT_EQ(paused->status, 204);
  bool sawPaused = false;
  httplib::Client v(host, port);
  v.set_read_timeout(5, 0);
  // The first viewer's place is free once the server has noticed it left.
  for (int i = 0; i < 50 && !sawPaused; ++i) {
    v.Get("/events", [&](const char* data, size_t len) {
      sawPaused = std::string(data, len).find("\"paused\":true") != std::string::npos;
      return !sawPaused;
    });
    if (!sawPaused) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(sawPaused);
}

TEST(ReplayCli, ALiveMatchCanBeWatched) {
  test::ChildProcess p({kBin, "match", "--no-profile", "--spectate", "127.0.0.1:0", "--max-seconds", "4"});
  ASSERT_TRUE(p.waitFor("/\n", 20)) << p.output();
  std::smatch m;
  std::string out = p.output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("spectate http://127\\.0\\.0\\.1:([0-9]+)/"))) << out;
  httplib::Client cli("127.0.0.1", std::stoi(m[1].str()));
  cli.set_read_timeout(5, 0);
  std::string state;
  cli.Get("/events", [&](const char* data, size_t len) {
    state.append(data, len);
    return state.find("\n\n") == std::string::npos;
  });
  EXPECT_NE(state.find("data: {\"time\":"), std::string::npos) << state;
  EXPECT_NE(state.find("\"replay\":null"), std::string::npos) << state;
  EXPECT_EQ(p.wait(60), 0) << p.output();
  EXPECT_NE(p.output().find("digest: "), std::string::npos);
}

TEST(ReplayCli, BadArgumentsAreRefusedWithCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"replay"}, "file"},
      {{"replay", "x.rec", "--speed", "0"}, "--speed"},
      {{"replay", "x.rec", "--viewers", "0"}, "--viewers"},
      {{"report", "x.rec"}, "--out"},
      {{"report", "x.rec", "--out", "a.png", "--width", "10"}, "--width"},
      {{"match", "--spectate", "nowhere"}, "HOST:PORT"},
      {{"match", "--viewers", "100000"}, "--viewers"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kBin};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ChildProcess p(argv);
    EXPECT_EQ(p.wait(20), 2) << c.args.back() << "\n" << p.output();
    EXPECT_NE(p.output().find(c.says), std::string::npos) << c.args.back() << "\n" << p.output();
  }
}

// The page itself in headless Chromium: it draws the characters the recording has alive at the
// frame it shows.
TEST_F(RecordedMatch, ThePageInAHeadlessBrowserDrawsTheCharactersAlive) {
  std::string chromium;
  for (const char* c : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/local/bin/chromium"}) {
    if (access(c, X_OK) == 0) {
      chromium = c;
      break;
    }
  }
  if (chromium.empty()) GTEST_SKIP() << "no Chromium on this machine (make deps installs Debian's chromium); the page test is skipped";

  test::ChildProcess p({kBin, "replay", file_, "--spectate", "127.0.0.1:0", "--speed", "8"});
  std::string at = startSpectator(p);
  ASSERT_FALSE(at.empty()) << p.output();
  test::TempDir profile, profile2;
  auto run = [&](const std::filesystem::path& userDir, const std::string& what) {
    std::vector<std::string> argv{chromium, "--headless"};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    for (const char* a : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                          "--disable-component-update", "--disable-sync", "--window-size=1200,860"})
      argv.push_back(a);
    argv.push_back("--user-data-dir=" + userDir.string());
    argv.push_back("--virtual-time-budget=500");
    argv.push_back(what);
    argv.push_back("http://" + at + "/");
    return argv;
  };
  test::ChildProcess browser(run(profile.path(), "--dump-dom"));
  ASSERT_EQ(browser.wait(150, {&p}), 0) << browser.output();
  std::smatch m;
  std::string dom = browser.output();
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"state\">([^<]+)</pre>"))) << dom.substr(0, 4000);
  std::string text = m[1].str();
  for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (size_t at2; (at2 = text.find(from)) != std::string::npos;) text.replace(at2, std::strlen(from), to);
  auto state = nlohmann::json::parse(text);
  ASSERT_TRUE(state["replay"].is_object()) << text;
  size_t frame = state["replay"]["frame"].get<size_t>();
  int drawn = state["drawnCharacters"].get<int>();

  // The same recording, replayed here to the frame the page showed.
  Recording rec;
  std::string error;
  ASSERT_TRUE(loadRecording(file_, rec, error)) << error;
  ContentData data;
  ASSERT_TRUE(content::load(kData, data, error)) << error;
  Replay replay(data, rec, std::make_shared<NullPlugin>());
  while (replay.framesStepped() < frame && replay.step()) {
  }
  SpectatorTracker tracker(replay.world());
  SpectatorState s;
  tracker.gather(s);
  int alive = int(std::count_if(s.characters.begin(), s.characters.end(), [](auto& c) { return c.alive; }));
  EXPECT_GT(alive, 0);
  EXPECT_EQ(drawn, alive) << "frame " << frame;
  EXPECT_EQ(state["characters"].size(), s.characters.size());

  // A screenshot of the page, kept beside the test program as an artefact. What the page drew was
  // checked above; a browser too slow to finish the picture on a loaded machine only says so.
  std::string shot = (std::filesystem::current_path() / "spectator_page.png").string();
  test::ChildProcess camera(run(profile2.path(), "--screenshot=" + shot));
  if (camera.wait(20, {&p}) == 0 && std::filesystem::exists(shot))
    RecordProperty("screenshot", shot);
  else
    std::fprintf(stderr, "note: no screenshot of the spectator page was saved (the browser did not finish)\n");
}

// The lines without their stamps: a joined client's clock is its own, a host recording's the host's.
std::vector<std::string> unstamped(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(l.substr(l.find(']') + 1));
  return out;
}

TEST(ReplayCli, AJoinRecordingReplaysToTheLinesOfTheClientThatRecordedIt) {
  test::TempDir dir;
  std::string file = (dir / "join.rec").string(), hostFile = (dir / "host.rec").string();
  test::ChildProcess host({kBin, "match", "--no-profile", "--listen", "127.0.0.1:0", "--wait-clients", "1",
                           "--wait-seconds", "20", "--max-seconds", "14", "--record", hostFile});
  ASSERT_TRUE(host.waitFor("\n", 20)) << host.output();
  std::smatch m;
  std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, m, std::regex("listening 127\\.0\\.0\\.1:([0-9]+)"))) << first;
  test::ChildProcess client({kBin, "join", "127.0.0.1:" + m[1].str(), "--max-seconds", "60", "--record", file});
  EXPECT_EQ(host.wait(60), 0) << host.output();
  ASSERT_EQ(client.wait(30), 0) << client.output();

  test::ChildProcess replay({kBin, "replay", file});
  ASSERT_EQ(replay.wait(60), 0) << replay.output();
  std::vector<std::string> seen = timelineOf(client.output()), replayed = timelineOf(replay.output());
  EXPECT_GT(seen.size(), 10u);
  EXPECT_EQ(replayed, seen);
  EXPECT_EQ(digestOf(replay.output()), digestOf(client.output()));

  // The host's recording plays as that joined client printed it, from the battle on (what the
  // lobby shows depends on when the client came).
  test::ChildProcess hostReplay({kBin, "replay", hostFile});
  ASSERT_EQ(hostReplay.wait(60), 0) << hostReplay.output();
  auto fromBattle = [](std::vector<std::string> lines) {
    auto it = std::find(lines.begin(), lines.end(), " panel InGameMenu open");
    return std::vector<std::string>(it, lines.end());
  };
  std::vector<std::string> hostSeen = fromBattle(unstamped(timelineOf(hostReplay.output())));
  EXPECT_GT(hostSeen.size(), 3u);
  EXPECT_EQ(hostSeen, fromBattle(unstamped(seen)));
}

}  // namespace
}  // namespace valkor
