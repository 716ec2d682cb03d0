// The recording file: what is written reads back exactly, and anything that is not a whole,
// well-formed recording of this format is refused with a reason, never a crash.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "net/recording.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

// The values are picked so that a sloppy encoding would lose them: an embedded newline, names
// outside ASCII, a negative coordinate, an empty string and a frame with nothing in it.
Recording sample() {
  Recording r;
  r.header.protocolVersion = 2;
  r.header.hostRecording = true;
  // Above the signed 64-bit range and not exact as a double, so the seed compares equal only if
  // all 64 bits are kept.
  r.header.seed = 0xFFFFFFFFFFFFFFF1ULL;
  r.header.contentHashes = {{"map.json", 0x0123456789ABCDEFULL}, {"zones.json", 7}};
  r.header.options = {{"mode", "classic"}, {"players", "60"}};
  r.header.userId = "u-1";
  r.header.userName = "苏友";
  RecordedFrame a;
  a.realDelta = 1.0 / 60.0;
  a.gameDelta = 0;
  InboxEvent msg;
  msg.kind = InboxEvent::Kind::Message;
  msg.channel = Channel::Unreliable;
  // The zero in the middle would cut the payload short if it were handled as a C string.
  msg.bytes = {1, 2, 3, 0, 255};
  a.inbox.push_back(msg);
  InboxEvent plugin;
  plugin.kind = InboxEvent::Kind::PluginMessage;
  plugin.a = "UnityCallSDK";
  plugin.b = "OnReward";
  plugin.c = "line\nbreak";
  a.inbox.push_back(plugin);
  InboxEvent input;
  input.kind = InboxEvent::Kind::Input;
  input.number = int32_t(InputRecord::TouchBegin);
  input.a = "3";
  input.x = 10.5f;
  input.y = -2;
  a.inbox.push_back(input);
  InboxEvent http;
  http.kind = InboxEvent::Kind::HttpCompletion;
  http.a = "https://example.invalid/x";
  http.number = 200;
  http.flag = true;
  http.bytes = {'o', 'k'};
  a.inbox.push_back(http);
  // The empty second answer has to come back as an element of its own: two answers, not one.
  a.pluginAnswers = {"1,ready", ""};
  RecordedFrame b;
  b.realDelta = 0.25;
  b.gameDelta = 0.25;
  InboxEvent gone;
  gone.kind = InboxEvent::Kind::Disconnected;
  b.inbox.push_back(gone);
  r.frames = {a, b, RecordedFrame{}};
  ServerEvent death;
  death.kind = ServerEvent::Kind::Death;
  death.time = 12.5;
  death.victimId = 7;
  death.killerId = 3;
  death.victimPosition = {1, 2, 3};
  death.killerPosition = {-4, 0, 9};
  death.name = "蒲枫";
  death.killer = "player";
  ServerEvent placing;
  placing.kind = ServerEvent::Kind::Placing;
  placing.rank = 9;
  placing.name = "蒲枫";
  ServerEvent winner;
  winner.kind = ServerEvent::Kind::Winner;
  // The number beside each event is the count of frames that precede it. Two events share 1, and 3
  // equals the number of frames, so the winner comes after the last one.
  r.serverTrack = {{1, death}, {1, placing}, {3, winner}};
  return r;
}

// Compares field by field and exactly, floating point included. The size checks are ASSERTs so
// that the loops cannot index past a shorter list; such a failure leaves this helper only, and the
// calling test goes on.
void expectSame(const Recording& a, const Recording& b) {
  EXPECT_EQ(a.header.protocolVersion, b.header.protocolVersion);
  EXPECT_EQ(a.header.hostRecording, b.header.hostRecording);
  EXPECT_EQ(a.header.seed, b.header.seed);
  EXPECT_EQ(a.header.contentHashes, b.header.contentHashes);
  EXPECT_EQ(a.header.options, b.header.options);
  EXPECT_EQ(a.header.userId, b.header.userId);
  EXPECT_EQ(a.header.userName, b.header.userName);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const RecordedFrame &x = a.frames[i], &y = b.frames[i];
    EXPECT_EQ(x.realDelta, y.realDelta);
    EXPECT_EQ(x.gameDelta, y.gameDelta);
    EXPECT_EQ(x.pluginAnswers, y.pluginAnswers);
    ASSERT_EQ(x.inbox.size(), y.inbox.size());
    for (size_t k = 0; k < x.inbox.size(); ++k) {
      const InboxEvent &e = x.inbox[k], &f = y.inbox[k];
      EXPECT_EQ(e.kind, f.kind);
      EXPECT_EQ(e.channel, f.channel);
      EXPECT_EQ(e.bytes, f.bytes);
      EXPECT_EQ(e.a, f.a);
      EXPECT_EQ(e.b, f.b);
      EXPECT_EQ(e.c, f.c);
      EXPECT_EQ(e.number, f.number);
      EXPECT_EQ(e.flag, f.flag);
      EXPECT_EQ(e.x, f.x);
      EXPECT_EQ(e.y, f.y);
    }
  }
  ASSERT_EQ(a.serverTrack.size(), b.serverTrack.size());
  for (size_t i = 0; i < a.serverTrack.size(); ++i) {
    auto &[fa, x] = a.serverTrack[i];
    auto &[fb, y] = b.serverTrack[i];
    EXPECT_EQ(fa, fb);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.time, y.time);
    EXPECT_EQ(x.victimId, y.victimId);
    EXPECT_EQ(x.killerId, y.killerId);
    EXPECT_EQ(x.victimPosition, y.victimPosition);
    EXPECT_EQ(x.killerPosition, y.killerPosition);
    EXPECT_EQ(x.rank, y.rank);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.killer, y.killer);
  }
}

// The streaming writer and the in-memory encoding give the same file, and it reads back whole.
TEST(Recording, WhatIsWrittenReadsBackExactly) {
  Recording rec = sample();
  std::vector<uint8_t> bytes = encodeRecording(rec);
  Recording back;
  std::string error;
  ASSERT_TRUE(decodeRecording(bytes, back, error)) << error;
  expectSame(rec, back);

  test::TempDir dir;
  std::string path = (dir / "a.rec").string();
  RecordingWriter w;
  ASSERT_TRUE(w.open(path, rec.header));
  size_t next = 0;
  // Runs one step past the last frame so that events numbered 3 are written too. The order is
  // frame 0, death, placing, frame 1, frame 2, winner. The writer is handed the event without its
  // number, so the number read back has to follow from the frames written before it.
  for (size_t i = 0; i <= rec.frames.size(); ++i) {
    // `next` moves only on an equal number, so the track must be sorted: an entry out of order
    // would hold back itself and all that follow.
    for (; next < rec.serverTrack.size() && rec.serverTrack[next].first == i; ++next)
      w.writeServerEvent(rec.serverTrack[next].second);
    if (i < rec.frames.size()) w.writeFrame(rec.frames[i]);
  }
  ASSERT_TRUE(w.close()) << w.error();
  // Only the sizes are compared here; the content is checked by loading the file, which is done
  // after close().
  EXPECT_EQ(w.bytesWritten(), bytes.size());
  Recording loaded;
  ASSERT_TRUE(loadRecording(path, loaded, error)) << error;
  expectSame(rec, loaded);
}

// Every cut of a good file is refused as truncated; nothing reads past the end.
TEST(Recording, EveryTruncationIsRefused) {
  std::vector<uint8_t> bytes = encodeRecording(sample());
  // The full length is left out because it decodes. Cuts that fall exactly between two chunks are
  // included, so a run of whole chunks alone must not pass for a finished recording.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Recording out;
    std::string error;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_FALSE(decodeRecording(cut, out, error)) << n;
    EXPECT_FALSE(error.empty()) << n;
    // Frames that were complete before the cut must not be handed out either.
    EXPECT_TRUE(out.frames.empty()) << n;
  }
  Recording out;
  std::string error;
  std::vector<uint8_t> half(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
  EXPECT_FALSE(decodeRecording(half, out, error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

TEST(Recording, ForeignAndCorruptFilesAreRefusedWithTheirReason) {
  std::vector<uint8_t> good = encodeRecording(sample());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  // Copies `good` on each call, so every case differs from the intact file in one byte only.
  auto with = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  auto appended = good;
  appended.push_back(0);
  // The first frame chunk follows the 12-byte preamble and the header chunk with its check.
  size_t headerLen = good[13];
  size_t frame = 12 + 2 + headerLen + 4;
  std::vector<Case> cases = {
      {"empty", {}, "not a recording"},
      {"another file", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "not a recording"},
      {"another format", with(8, 99), "format 99"},
      {"frame before the header", with(12, 'F'), "header"},
      {"unknown chunk", with(frame, 'Z'), "unknown chunk"},
      {"bytes after the end", appended, "after its end"},
      {"a changed byte", with(frame + 2 + 16 + 1 + 1, 7), "frame 0 fails its check"},
  };
  for (const Case& c : cases) {
    Recording out;
    std::string error;
    EXPECT_FALSE(decodeRecording(c.bytes, out, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  // Every single changed byte after the preamble is found, whatever it lands on.
  for (size_t at = 12; at < good.size(); ++at) {
    Recording out;
    std::string error;
    // Flipping one bit guarantees a value different from the original; a fixed replacement could
    // match the byte already there and leave the file intact.
    EXPECT_FALSE(decodeRecording(with(at, uint8_t(good[at] ^ 0x20)), out, error)) << at;
  }
}

TEST(Recording, AFileThatCannotBeReadOrWrittenSaysSo) {
  test::TempDir dir;
  Recording out;
  std::string error;
  EXPECT_FALSE(loadRecording((dir / "missing.rec").string(), out, error));
  EXPECT_NE(error.find("missing.rec"), std::string::npos);
  {
    // The temporary stream is destroyed at the end of the statement, so all 100 bytes are in the
    // file before it is loaded.
    std::ofstream(dir / "big.rec") << std::string(100, 'x');
  }
  // The last argument is the size limit: 100 bytes against 10. The content is no recording either,
  // so looking for "above" shows that the limit was the reason.
  EXPECT_FALSE(loadRecording((dir / "big.rec").string(), out, error, 10));
  EXPECT_NE(error.find("above"), std::string::npos) << error;
  RecordingWriter w;
  EXPECT_FALSE(w.open((dir / "no" / "such" / "dir.rec").string(), RecordingHeader{}));
  EXPECT_FALSE(w.ok());
  EXPECT_NE(w.error().find("cannot write"), std::string::npos);
  w.writeFrame(RecordedFrame{});  // after a failure: nothing, no crash
  // close() still reports the failed open, so a caller that checks only the end result learns of
  // it.
  EXPECT_FALSE(w.close());
}

}  // namespace
}  // namespace valkor
