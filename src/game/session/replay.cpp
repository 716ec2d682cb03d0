#include "game/session/replay.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "engine/input.h"
#include "game/core/timeline.h"
#include "net/network_manager.h"
#include "platform/desktop_plugin.h"
#include "platform/http.h"
#include "platform/prefs.h"
#include "platform/services.h"

namespace valkor {

bool hashContentFiles(const std::string& dir, ContentHashes& out, std::string& error) {
  namespace fs = std::filesystem;
  out.clear();
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) {
    error = fmt::format("cannot read the content directory {}: {}", dir, ec.message());
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) {
      error = "cannot read " + it->path().string();
      return false;
    }
    uint64_t h = 1469598103934665603ULL;
    char buf[8192];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      for (std::streamsize i = 0; i < in.gcount(); ++i) {
        h ^= static_cast<unsigned char>(buf[i]);
        h *= 1099511628211ULL;
      }
    }
    out.emplace_back(fs::relative(it->path(), dir, ec).generic_string(), h);
  }
  if (ec) {
    error = fmt::format("cannot read the content directory {}: {}", dir, ec.message());
    return false;
  }
  std::sort(out.begin(), out.end());
  return true;
}

std::vector<std::string> contentDifferences(const ContentHashes& recorded, const ContentHashes& here) {
  std::map<std::string, uint64_t> a(recorded.begin(), recorded.end()), b(here.begin(), here.end());
  std::vector<std::string> out;
  for (auto& [name, hash] : a)
    if (auto it = b.find(name); it == b.end() || it->second != hash) out.push_back(name);
  for (auto& [name, hash] : b)
    if (!a.count(name)) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

// ---- the recorded plug-in ----

// Answers queries with the recorded answers of the frame and puts every exchange on the timeline
// as the stand-in's observer did while recording.
class ReplayPlugin final : public PluginBridge {
 public:
  void callStatic(std::string_view, std::string_view function, const std::vector<std::string>& args) override {
    line({PluginEvent::Kind::Call, std::string(function), args, {}});
  }
  std::string callStaticString(std::string_view, std::string_view function,
                               const std::vector<std::string>& args) override {
    std::string answer;
    if (frame_ && nextAnswer_ < frame_->pluginAnswers.size())
      answer = frame_->pluginAnswers[nextAnswer_++];
    else
      ++beyond_;
    line({PluginEvent::Kind::Query, std::string(function), args, answer});
    return answer;
  }
  void message(const std::string& operation, const std::string& arg) {
    line({PluginEvent::Kind::Message, operation, {arg}, {}});
  }
  void setFrame(const RecordedFrame* f) {
    frame_ = f;
    nextAnswer_ = 0;
  }

  bool linesOn = false;  // the recording client's observer was set after its session was made
  uint64_t beyond_ = 0;

 private:
  void line(const PluginEvent& e) {
    if (!linesOn || !world_) return;
    std::string text = timelineText(e);
    size_t space = text.find(' ');
    Timeline::of(*world_).emit(text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1));
  }
  const RecordedFrame* frame_ = nullptr;
  size_t nextAnswer_ = 0;
};

namespace {

// A client's connection that goes nowhere: the replay hands the client its messages itself.
class SilentTransport final : public Transport {
 public:
  std::optional<TransportEvent> poll() override { return std::nullopt; }
  void send(PeerId, Channel, std::span<const uint8_t>) override {}
  void disconnect(PeerId) override {}
  void flush() override {}
  TransportStats stats() const override { return {}; }
  Address localAddress() const override { return {}; }
  size_t maxMessageSize() const override { return kMaxMessageSize; }
};

void applyInput(World& w, const InboxEvent& e) {
  Input& in = Input::of(w);
  int finger = 0;
  std::from_chars(e.a.data(), e.a.data() + e.a.size(), finger);
  switch (static_cast<InputRecord>(e.number)) {
    case InputRecord::Key:
      if (auto k = keyFromName(e.a)) in.setKey(*k, e.flag);
      break;
    case InputRecord::Axis: in.setAxis(e.a, e.x); break;
    case InputRecord::Button: in.setButton(e.a, e.flag); break;
    case InputRecord::TouchBegin: in.touchBegin(finger, {e.x, e.y}); break;
    case InputRecord::TouchMove: in.touchMove(finger, {e.x, e.y}); break;
    case InputRecord::TouchEnd: in.touchEnd(finger); break;
  }
}

}  // namespace

// The replay's HTTP client: a transfer finishes when the recording says one of its address did,
// in the frame it did; nothing goes out.
class Replay::Downloads final : public HttpClient {
 public:
  std::shared_ptr<HttpTransfer> get(HttpRequest request) override {
    auto t = std::make_shared<HttpTransfer>();
    t->url = request.url;
    if (!isHttpUrl(request.url)) {
      t->isDone = true;
      t->error = "only http and https addresses are fetched";
      return t;
    }
    pending_.push_back(t);
    return t;
  }
  void poll() override {}
  size_t running() const override { return pending_.size(); }
  // The oldest transfer of the address takes the recorded answer; false when none waits for it.
  bool complete(const InboxEvent& e) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if ((*it)->url != e.a) continue;
      HttpTransfer& t = **it;
      t.error = e.b;
      t.contentType = e.c;
      t.status = e.number;
      t.succeeded = e.flag;
      if (t.succeeded) t.body = e.bytes;
      t.isDone = true;
      pending_.erase(it);
      return true;
    }
    return false;
  }

 private:
  std::vector<std::shared_ptr<HttpTransfer>> pending_;
};

// Hands the frame's recorded inbox to the client in the inbox phase, in the recorded order.
struct Replay::Feed final : WorldSystem {
  World& world;
  ReplayPlugin* plugin = nullptr;  // null: the caller's plug-in delivers its own messages
  Replay::Downloads* downloads = nullptr;
  uint64_t strayDownloads = 0;
  const RecordedFrame* frame = nullptr;
  const std::string bridgeTarget = DesktopPluginConfig{}.target;
  explicit Feed(World& w) : world(w) {}

  void onInbox() override {
    if (!frame) return;
    NetworkManager* net = NetworkManager::find(world);
    for (const InboxEvent& e : frame->inbox) {
      switch (e.kind) {
        case InboxEvent::Kind::Message:
          if (net && net->isClient()) net->handleClientMessage(e.bytes);
          break;
        case InboxEvent::Kind::Disconnected:
          if (net && net->isClient()) {
            // The client learns of the end as it would from the server's goodbye.
            NetWriter w;
            w.writeU8(static_cast<uint8_t>(NetMsg::Bye));
            w.writeString("connection to the server lost");
            net->handleClientMessage(w.data());
          }
          break;
        case InboxEvent::Kind::PluginMessage:
          // The plug-in speaks only to its bridge: a recording cannot send a message elsewhere.
          if (plugin && e.a == bridgeTarget) {
            plugin->message(e.b, e.c);
            world.postMessage(e.a, e.b, e.c);
          } else if (plugin) {
            world.log().warning("replay: a recorded plug-in message for another object was dropped");
          }
          break;
        case InboxEvent::Kind::Input: applyInput(world, e); break;
        case InboxEvent::Kind::HttpCompletion:
          if (!downloads || !downloads->complete(e)) {
            world.log().warning("replay: a recorded download finished that this replay never asked for");
            ++strayDownloads;
          }
          break;
      }
    }
    frame = nullptr;
  }
};

Replay::Replay(const ContentData& content, const Recording& recording, std::shared_ptr<PluginBridge> plugin)
    : rec_(recording), clock_(std::make_shared<ReplayClock>()) {
  const RecordingHeader& h = rec_.header;
  SessionOptions so;
  so.name = "client";
  // A host recording plays as a joined client: that client's own defaults, not the host's options.
  if (!h.hostRecording) so.seed = h.seed;
  so.clock = clock_;
  auto prefs = std::make_shared<MemoryPrefs>();
  if (!h.userId.empty()) (void)prefs->setString("UID", h.userId);
  if (!h.userName.empty()) (void)prefs->setString("user_name", h.userName);
  so.prefs = prefs;
  if (plugin) {
    so.plugin = std::move(plugin);
  } else {
    recordedPlugin_ = std::make_shared<ReplayPlugin>();
    so.plugin = recordedPlugin_;
  }
  downloads_ = std::make_shared<Downloads>();
  so.onWorld = [this](World& w) {
    feed_ = &w.addSystem<Feed>(w);
    feed_->plugin = recordedPlugin_.get();
    feed_->downloads = downloads_.get();
    platform(w).http = downloads_;
  };
  // The session's first frame is the recording's first.
  if (!rec_.frames.empty()) {
    clock_->setNext(rec_.frames[0].realDelta);
    if (recordedPlugin_) recordedPlugin_->setFrame(&rec_.frames[0]);
  }
  session_ = std::make_unique<Session>(content, std::move(so));
  if (!rec_.frames.empty()) {
    // The session stepped frame 0 itself: its inbox was empty (nothing was connected yet).
    next_ = 1;
    if (!rec_.header.hostRecording && world().time().deltaTime != rec_.frames[0].gameDelta) ++gameSteps_;
  }
  if (recordedPlugin_) recordedPlugin_->linesOn = true;
  session_->join(std::make_unique<SilentTransport>());
}

Replay::~Replay() = default;

bool Replay::step() {
  if (done()) return false;
  const RecordedFrame& f = rec_.frames[next_++];
  clock_->setNext(f.realDelta);
  if (recordedPlugin_) recordedPlugin_->setFrame(&f);
  feed_->frame = &f;
  world().step();
  // A host's game clock is its own (it pauses for its player's offers); a client's must agree.
  if (!rec_.header.hostRecording && world().time().deltaTime != f.gameDelta) ++gameSteps_;
  return true;
}

std::vector<ServerEvent> Replay::serverEventsSoFar() const {
  std::vector<ServerEvent> out;
  for (auto& [frame, e] : rec_.serverTrack)
    if (frame <= next_) out.push_back(e);
  return out;
}

uint64_t Replay::divergences() const {
  return gameSteps_ + (recordedPlugin_ ? recordedPlugin_->beyond_ : 0) + (feed_ ? feed_->strayDownloads : 0);
}

std::string Replay::endReason() {
  NetworkManager& net = NetworkManager::of(world());
  if (net.active()) return "time limit";
  return net.disconnectReason().empty() ? std::string("time limit") : net.disconnectReason();
}

}  // namespace valkor
