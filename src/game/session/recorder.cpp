/*
 * Gathers what a world takes in during a frame into one pending frame, which the end of the frame
 * completes with its time steps and hands on, to memory until a file is open and to the writer
 * afterwards. On a client the inbox fills from the network tap and the plug-in observer. On a host
 * those two are ignored, and messages from a recording connection are queued and moved in one
 * frame later, while timeline entries become server events written behind their frame. Finished
 * downloads and input events are taken in both cases. Closing flushes what a host still holds, and
 * no frame is taken after it.
 */
#include "game/session/recorder.h"

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "net/network_manager.h"
#include "platform/services.h"

namespace valkor {

Recorder::Recorder(World& world, std::shared_ptr<RecordingClock> clock) : world_(world), clock_(std::move(clock)) {}

// Both registrations point back at this object, so they are undone here. The network manager is
// looked up with find because it may no longer exist.
Recorder::~Recorder() {
  if (timelineSub_) Timeline::of(world_).unsubscribe(timelineSub_);
  if (NetworkManager* net = NetworkManager::find(world_)) net->setClientTap(nullptr);
}

Recorder& Recorder::install(World& world, std::shared_ptr<RecordingClock> clock) {
  Recorder& r = world.addSystem<Recorder>(world, std::move(clock));
  Platform& p = platform(world);
  // The old client becomes the inner one. The wrapper holds a plain reference to the recorder, so
  // it must not be polled once the recorder is gone.
  p.http = std::make_shared<RecordingHttp>(p.http, r);
  return r;
}

std::shared_ptr<HttpTransfer> RecordingHttp::get(HttpRequest request) {
  auto t = inner_->get(std::move(request));
  if (t && !t->isDone) pending_.push_back(t);
  return t;
}

void RecordingHttp::poll() {
  // The inner client goes first, so a transfer it completes now is recorded in this same frame.
  // Dropping it from the list as it is reported keeps it from being recorded twice.
  inner_->poll();
  std::erase_if(pending_, [this](const std::shared_ptr<HttpTransfer>& t) {
    if (!t->isDone) return false;
    recorder_.httpCompletion(*t);
    return true;
  });
}

void Recorder::httpCompletion(const HttpTransfer& t) {
  InboxEvent e;
  e.kind = InboxEvent::Kind::HttpCompletion;
  e.a = t.url;
  e.b = t.error;
  e.c = t.contentType;
  e.number = static_cast<int32_t>(t.status);
  e.flag = t.succeeded;
  e.bytes = t.body;
  frame_.inbox.push_back(std::move(e));
}

bool Recorder::open(const std::string& path, const RecordingHeader& header) {
  // On failure open_ stays false and frames go on collecting in memory.
  if (!writer_.open(path, header)) return false;
  open_ = true;
  // Server events come after the frame they happened in; the early ones all belong behind the
  // early frames.
  for (RecordedFrame& f : early_) writer_.writeFrame(f);
  for (ServerEvent& e : earlyServer_) writer_.writeServerEvent(e);
  early_.clear();
  earlyServer_.clear();
  return writer_.ok();
}

void Recorder::recordClient() { NetworkManager::of(world_).setClientTap(this); }

bool Recorder::recordHost(const std::string& userId, const std::string& userName) {
  NetworkManager& net = NetworkManager::of(world_);
  NetConnection* c = net.addRecordingConnection(
      [this](Channel ch, std::span<const uint8_t> bytes) {
        // The bytes are copied because the span does not own them. The frame number decides in
        // onEndOfFrame when the message is delivered.
        sent_.push_back({world_.time().frameCount, ch, {bytes.begin(), bytes.end()}});
      },
      userId, userName);
  if (!c) return false;
  recordingConnection_ = c->connectionId;
  // Set only once the connection exists; after a refusal the recorder still behaves as a client's.
  host_ = true;
  timelineSub_ = Timeline::of(world_).subscribe([this](const TimelineEntry& e) { serverTimeline(e); });
  return true;
}

void Recorder::serverTimeline(const TimelineEntry& e) {
  ServerEvent s;
  s.time = world_.time().timeSinceLevelLoad;
  if (auto* k = e.as<events::Kill>()) {
    s.kind = ServerEvent::Kind::Death;
    s.name = k->victim;
    s.killer = k->killer;
    CharacterSystem* victim = nullptr;
    CharacterSystem* killer = nullptr;
    for (CharacterSystem* c : world_.findObjectsOfType<CharacterSystem>(true)) {
      // The victim is known by name only, so among equal names the first one found is taken. The
      // killer is matched by id, where -1 means there is none.
      if (!victim && c->timelineName() == k->victim) victim = c;
      if (!killer && k->killerId != -1 && c->NetID == k->killerId) killer = c;
    }
    // An id of 0 stands for a character that was not found or has no NetIdentity.
    auto idOf = [](CharacterSystem* c) {
      NetIdentity* id = c ? c->object().getComponent<NetIdentity>() : nullptr;
      return id ? id->netId : 0u;
    };
    s.victimId = idOf(victim);
    s.killerId = idOf(killer);
    if (victim) s.victimPosition = victim->object().transform.position();
    if (killer) s.killerPosition = killer->object().transform.position();
  } else if (auto* d = e.as<events::Death>()) {
    s.kind = ServerEvent::Kind::Placing;
    s.name = d->name;
    s.rank = d->rank;
  } else if (auto* b = e.as<events::BattleEnd>()) {
    s.kind = ServerEvent::Kind::Winner;
    s.name = b->winner;
    // An end without a winner's name gets rank 0, otherwise 1.
    s.rank = b->winner.empty() ? 0 : 1;
  } else {
    return;
  }
  server_.push_back(std::move(s));
}

void Recorder::pluginEvent(const PluginEvent& e, const std::string& target) {
  if (host_) return;  // the host's plug-in is not the recorded client's
  if (e.kind == PluginEvent::Kind::Query) {
    frame_.pluginAnswers.push_back(e.answer);
  } else if (e.kind == PluginEvent::Kind::Message) {
    InboxEvent m;
    m.kind = InboxEvent::Kind::PluginMessage;
    m.a = target;
    m.b = e.function;
    // Only the first argument is kept.
    m.c = e.args.empty() ? std::string() : e.args.front();
    frame_.inbox.push_back(std::move(m));
  }
}

void Recorder::inputEvent(const InboxEvent& e) {
  if (e.kind == InboxEvent::Kind::Input) frame_.inbox.push_back(e);
}

void Recorder::clientReceived(Channel channel, std::span<const uint8_t> bytes) {
  if (host_) return;
  InboxEvent m;
  m.kind = InboxEvent::Kind::Message;
  m.channel = channel;
  m.bytes.assign(bytes.begin(), bytes.end());
  frame_.inbox.push_back(std::move(m));
}

void Recorder::clientDisconnected() {
  if (host_) return;
  InboxEvent m;
  m.kind = InboxEvent::Kind::Disconnected;
  frame_.inbox.push_back(std::move(m));
}

void Recorder::emitFrame(RecordedFrame& f) {
  ++frames_;
  if (open_) {
    writer_.writeFrame(f);
    for (ServerEvent& e : server_) writer_.writeServerEvent(e);
  } else {
    // Copied, not moved: the caller's frame is cleared below and filled again.
    early_.push_back(f);
    earlyServer_.insert(earlyServer_.end(), server_.begin(), server_.end());
  }
  server_.clear();
  f.inbox.clear();
  f.pluginAnswers.clear();
}

void Recorder::onEndOfFrame() {
  if (closed_) return;
  // A negative clock step is recorded as 0.
  frame_.realDelta = clock_ ? std::max(0.0, clock_->last()) : world_.time().unscaledDeltaTime;
  frame_.gameDelta = world_.time().deltaTime;
  if (host_) {
    // What the server sent in earlier frames reaches a client without latency in this one; what it
    // sends in this frame (its flush comes after this point) waits for the next.
    uint64_t now = world_.time().frameCount;
    // With messages sent in frames 7, 7 and 8, the end of frame 8 takes the first two and leaves
    // the third for frame 9. Stopping at the first recent one works because the queue is in
    // sending order.
    while (!sent_.empty() && sent_.front().frame < now) {
      InboxEvent m;
      m.kind = InboxEvent::Kind::Message;
      m.channel = sent_.front().channel;
      m.bytes = std::move(sent_.front().bytes);
      frame_.inbox.push_back(std::move(m));
      sent_.pop_front();
    }
  }
  emitFrame(frame_);
}

bool Recorder::close() {
  if (closed_) return writer_.ok();
  if (host_) {
    RecordedFrame last;
    // No later frame will come, so everything queued is taken whatever its frame number.
    for (Sent& s : sent_) {
      InboxEvent m;
      m.kind = InboxEvent::Kind::Message;
      m.channel = s.channel;
      m.bytes = std::move(s.bytes);
      last.inbox.push_back(std::move(m));
    }
    sent_.clear();
    if (!last.inbox.empty()) {
      // This also writes the waiting server events and counts as a frame.
      emitFrame(last);
    } else {
      // Events after the last frame (the count that follows the last frame's deaths).
      for (ServerEvent& e : server_) (open_ ? (void)writer_.writeServerEvent(e) : earlyServer_.push_back(e));
      server_.clear();
    }
    // The sink captures this recorder, so it is detached before the connection can send more.
    if (NetworkManager* net = NetworkManager::find(world_))
      if (NetConnection* c = net->connection(recordingConnection_)) c->recordingSink = nullptr;
  }
  closed_ = true;
  if (!open_) return true;
  return writer_.close();
}

}  // namespace valkor
