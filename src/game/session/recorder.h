#pragma once
// Records what one client world takes in, frame by frame, into a recording file (net/recording.h):
// the frame clock's steps, the server's messages as the client's dispatch receives them, the
// plug-in's messages and answers, input events. On a host it records through a recording
// connection instead, which hears what a joined client would, and adds the server track.
//
// The recorder is a world system installed before the first frame (SessionOptions::onWorld with
// a RecordingClock as the session's clock), so it sees every frame; frames before open() are kept
// in memory and written behind the header.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "net/message_tap.h"
#include "net/recording.h"
#include "platform/desktop_plugin.h"
#include "platform/http.h"

namespace valkor {

// A frame clock that remembers the step it gave last.
class RecordingClock final : public FrameClock {
 public:
  explicit RecordingClock(std::unique_ptr<FrameClock> inner) : inner_(std::move(inner)) {}
  double nextFrameSeconds() override {
    last_ = inner_->nextFrameSeconds();
    return last_;
  }
  double last() const { return last_; }

 private:
  std::unique_ptr<FrameClock> inner_;
  double last_ = 0;
};

class Recorder;

// The world's HTTP client seen by a recorder: every transfer that finishes is recorded in the
// frame whose inbox completed it. Refusals that are done at once (not an http or https address)
// are left out: a replay refuses the same addresses by itself.
class RecordingHttp final : public HttpClient {
 public:
  RecordingHttp(std::shared_ptr<HttpClient> inner, Recorder& recorder) : inner_(std::move(inner)), recorder_(recorder) {}
  std::shared_ptr<HttpTransfer> get(HttpRequest request) override;
  void poll() override;
  size_t running() const override { return inner_->running(); }

 private:
  std::shared_ptr<HttpClient> inner_;
  Recorder& recorder_;
  std::vector<std::shared_ptr<HttpTransfer>> pending_;
};

class Recorder final : public WorldSystem, public NetMessageTap {
 public:
  Recorder(World& world, std::shared_ptr<RecordingClock> clock);
  ~Recorder() override;

  // Adds a recorder to a world that has not stepped yet, with the world's HTTP client recorded.
  static Recorder& install(World& world, std::shared_ptr<RecordingClock> clock);
  static Recorder* find(World& world) { return world.system<Recorder>(); }

  // Writes the header and every frame so far; false with error() when the file cannot be written.
  bool open(const std::string& path, const RecordingHeader& header);
  // Client: records what the world's network manager receives from its server.
  void recordClient();
  // Host: opens a recording connection on the world's server and records the server track from
  // the host's timeline. False when the world is no server.
  bool recordHost(const std::string& userId, const std::string& userName);
  // Exchanges with the plug-in (its observer): answers of queries, messages and their target.
  void pluginEvent(const PluginEvent& e, const std::string& target);
  // An input event fed to the world this frame, by whatever feeds its input seam.
  void inputEvent(const InboxEvent& e);
  // A download that finished in this frame's inbox (RecordingHttp reports them).
  void httpCompletion(const HttpTransfer& t);
  // Writes what is still held (on a host the messages sent after the last frame, as one more
  // frame) and the end mark. False with error() when any write failed.
  bool close();

  const std::string& error() const { return writer_.error(); }
  uint64_t framesRecorded() const { return frames_; }
  uint64_t bytesWritten() const { return writer_.bytesWritten(); }

  // WorldSystem
  void onEndOfFrame() override;
  // NetMessageTap
  void clientReceived(Channel channel, std::span<const uint8_t> bytes) override;
  void clientDisconnected() override;

 private:
  struct Sent {
    uint64_t frame;
    Channel channel;
    std::vector<uint8_t> bytes;
  };
  void emitFrame(RecordedFrame& f);
  void serverTimeline(const struct TimelineEntry& e);

  World& world_;
  std::shared_ptr<RecordingClock> clock_;
  RecordingWriter writer_;
  bool open_ = false, closed_ = false, host_ = false;
  RecordedFrame frame_;
  std::vector<RecordedFrame> early_;  // frames before open()
  std::vector<ServerEvent> earlyServer_;
  std::deque<Sent> sent_;  // host: messages of the recording connection not yet delivered
  std::vector<ServerEvent> server_;
  int timelineSub_ = 0;
  int recordingConnection_ = -1;
  uint64_t frames_ = 0;
};

}  // namespace valkor
