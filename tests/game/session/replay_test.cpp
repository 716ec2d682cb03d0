// Recordings and replays of a match over the in-memory network: a client's recording replays to
// exactly the lines that client printed, a host's recording replays the same way every time, and
// content that differs from the recording's is named file by file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "game/core/timeline.h"
#include "game/session/recorder.h"
#include "game/session/replay.h"
#include "game/session/spectator_state.h"
#include "net/network_manager.h"
#include "platform/services.h"
#include "support/game_fixture.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// Stamped lines of a world's timeline, as the program prints them.
struct Lines {
  World& w;
  std::vector<std::string> lines;
  int sub;
  explicit Lines(World& world) : w(world) {
    sub = Timeline::of(w).subscribe([this](const TimelineEntry& e) {
      lines.push_back(stampedLine(w.time().timeSinceLevelLoad, e.kind, e.text));
    });
  }
  ~Lines() { Timeline::of(w).unsubscribe(sub); }
};

SessionOptions recordingOptions(uint64_t seed, const char* name) {
  SessionOptions o;
  o.name = name;
  o.seed = seed;
  o.plugin = std::make_shared<NullPlugin>();
  auto clock = std::make_shared<RecordingClock>(std::make_unique<ManualClock>(1.0 / 60.0));
  o.clock = clock;
  o.onWorld = [clock](World& w) { Recorder::install(w, clock); };
  return o;
}

std::vector<std::string> replayLines(const Recording& rec, uint64_t* divergences = nullptr) {
  Replay r(content::minimal(), rec, rec.header.hostRecording ? std::make_shared<NullPlugin>() : nullptr);
  Lines lines(r.world());
  while (r.step()) {
  }
  if (divergences) *divergences = r.divergences();
  return lines.lines;
}

TEST(Replay, AClientsRecordingReplaysToExactlyItsLines) {
  test::TempDir dir;
  std::string path = (dir / "join.rec").string();
  test::HostedMatch host;
  // The program's stand-in of the plug-in: it answers queries and sends its start-up handshake,
  // and every exchange goes on the timeline and into the recording.
  auto plugin = std::make_shared<DesktopPlugin>();
  SessionOptions options = recordingOptions(9, "client");
  options.plugin = plugin;
  Session client(content::minimal(), options);
  Recorder* recorder = Recorder::find(client.world());
  ASSERT_NE(recorder, nullptr);
  RecordingHeader h;
  h.protocolVersion = kProtocolVersion;
  h.seed = 9;
  ASSERT_TRUE(recorder->open(path, h));
  Lines seen(client.world());
  World& cw = client.world();
  plugin->setObserver([&cw, recorder, target = plugin->config().target](const PluginEvent& e) {
    recorder->pluginEvent(e, target);
    std::string line = timelineText(e);
    size_t space = line.find(' ');
    Timeline::of(cw).emit(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  });
  client.join(host.network().connect("match"));
  recorder->recordClient();
  for (int f = 0; f < 60 * 40; ++f) {
    host.stepFrames(1);
    WorldScope s(client.world());
    client.world().step();
  }
  ASSERT_TRUE(recorder->close()) << recorder->error();
  ASSERT_GT(seen.lines.size(), 3u);
  // The handshake message of the plug-in is among what was recorded and replayed.
  EXPECT_TRUE(std::any_of(seen.lines.begin(), seen.lines.end(),
                          [](const std::string& l) { return l.find("] plugin ") != std::string::npos; }));

  Recording rec;
  std::string error;
  ASSERT_TRUE(loadRecording(path, rec, error)) << error;
  EXPECT_EQ(rec.frames.size(), recorder->framesRecorded());
  uint64_t divergences = 1;
  std::vector<std::string> first = replayLines(rec, &divergences);
  EXPECT_EQ(first, seen.lines);
  EXPECT_EQ(divergences, 0u);
  EXPECT_EQ(replayLines(rec), first);
}

TEST(Replay, AHostsRecordingPlaysAsAJoinedClientTheSameWayEveryTime) {
  test::TempDir dir;
  std::string path = (dir / "host.rec").string();
  Session host(content::minimal(), recordingOptions(4, "host"));
  Recorder* recorder = Recorder::find(host.world());
  RecordingHeader h;
  h.protocolVersion = kProtocolVersion;
  h.hostRecording = true;
  ASSERT_TRUE(recorder->open(path, h));
  MemoryNetwork network(4);
  ASSERT_TRUE(host.host(network.listen("match")));
  ASSERT_TRUE(recorder->recordHost("id", "name"));
  NetworkManager& net = NetworkManager::of(host.world());
  // The recording connection is no player: it owns nothing and the match gets no character for it.
  int recordingConnections = 0;
  for (NetConnection* c : net.connections())
    if (c->recording) {
      ++recordingConnections;
      EXPECT_FALSE(c->playerObject);
    }
  EXPECT_EQ(recordingConnections, 1);
  {
    WorldScope s(host.world());
    host.world().stepFrames(60 * 40);
  }
  net.stop();
  ASSERT_TRUE(recorder->close()) << recorder->error();

  Recording rec;
  std::string error;
  ASSERT_TRUE(loadRecording(path, rec, error)) << error;
  Replay replay(content::minimal(), rec, std::make_shared<NullPlugin>());
  Lines lines(replay.world());
  SpectatorTracker tracker(replay.world());
  while (replay.step()) {
  }
  EXPECT_EQ(replay.endReason(), "server stopped");
  // The replayed copy ended with the host's characters: every one the host had, as a client sees.
  SpectatorState state;
  tracker.gather(state);
  size_t hostCharacters = 0;
  {
    SpectatorTracker hostTracker(host.world());
    SpectatorState hs;
    hostTracker.gather(hs);
    hostCharacters = hs.characters.size();
  }
  EXPECT_GT(hostCharacters, 0u);
  EXPECT_EQ(state.characters.size(), hostCharacters);
  EXPECT_TRUE(std::any_of(lines.lines.begin(), lines.lines.end(),
                          [](const std::string& l) { return l.find("hud CountdownText") != std::string::npos; }));
  EXPECT_EQ(replayLines(rec), lines.lines);
}

// A download finishes in the replay in the frame it finished while recording, with its answer,
// and nothing is fetched again.
TEST(Replay, ADownloadFinishesInItsRecordedFrameWithItsAnswer) {
  test::LocalHttpServer server;
  server.serve("/config", "{\"a\": 1}", "application/json");
  test::TempDir dir;
  std::string path = (dir / "http.rec").string();
  Session client(content::minimal(), recordingOptions(9, "client"));
  Recorder* recorder = Recorder::find(client.world());
  ASSERT_TRUE(recorder->open(path, RecordingHeader{}));
  World& w = client.world();
  const int askAt = 3;
  std::shared_ptr<HttpTransfer> t;
  int doneAt = -1;
  for (int f = 0; f < 2000 && doneAt < 0; ++f) {
    if (f == askAt) t = httpGet(w, {server.url("/config")});
    WorldScope s(w);
    w.step();
    if (t && t->isDone) doneAt = f;
    if (f > askAt) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(doneAt, 0);
  ASSERT_TRUE(t->succeeded) << t->error;
  ASSERT_TRUE(recorder->close());
  size_t asked = server.requests().size();

  Recording rec;
  std::string error;
  ASSERT_TRUE(loadRecording(path, rec, error)) << error;
  Replay replay(content::minimal(), rec);
  std::shared_ptr<HttpTransfer> again;
  int againAt = -1;
  // The session's own first frame is recorded frame 0: the loop above stepped frames 1, 2, ...
  for (int f = 0; replay.framesStepped() < rec.frames.size(); ++f) {
    if (f == askAt) again = httpGet(replay.world(), {server.url("/config")});
    replay.step();
    if (again && again->isDone && againAt < 0) againAt = f;
  }
  EXPECT_EQ(againAt, doneAt);
  ASSERT_TRUE(again && again->succeeded);
  EXPECT_EQ(again->text(), "{\"a\": 1}");
  EXPECT_EQ(again->contentType, t->contentType);
  EXPECT_EQ(server.requests().size(), asked);
  EXPECT_EQ(replay.divergences(), 0u);
}

TEST(Replay, ContentThatDiffersIsNamedFileByFile) {
  test::TempDir a, b;
  auto write = [](const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  };
  write(a / "map.json", "{}");
  write(a / "zones.json", "[1]");
  write(a / "sub" / "bots.json", "[]");
  write(b / "map.json", "{}");
  write(b / "zones.json", "[2]");
  write(b / "sub" / "bots.json", "[]");
  write(b / "extra.json", "");
  ContentHashes ha, hb;
  std::string error;
  ASSERT_TRUE(hashContentFiles(a.path().string(), ha, error)) << error;
  ASSERT_TRUE(hashContentFiles(b.path().string(), hb, error)) << error;
  ASSERT_EQ(ha.size(), 3u);
  EXPECT_EQ(ha[1].first, "sub/bots.json");
  EXPECT_TRUE(contentDifferences(ha, ha).empty());
  EXPECT_EQ(contentDifferences(ha, hb), (std::vector<std::string>{"extra.json", "zones.json"}));
  ha.pop_back();  // zones.json missing from the recording's list
  EXPECT_EQ(contentDifferences(hb, ha), (std::vector<std::string>{"extra.json", "zones.json"}));
  EXPECT_FALSE(hashContentFiles((a / "nowhere").string(), ha, error));
}

}  // namespace
}  // namespace valkor
