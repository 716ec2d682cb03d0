/*
 * Simulates connections inside one process, with latency, jitter and loss drawn from seeded
 * generators. Endpoints are thin handles holding an id into one shared state, which owns the
 * links, inboxes and listener names. Sending computes a delivery time and files the message
 * straight into the receiver's inbox; polling hands out what the receiver's own clock, moved by
 * setTime, has reached. A link lives until both its ends are closed, so the side that has not yet
 * heard of a close can still read what was sent before it. Nothing here locks, so a network and
 * its endpoints belong to one thread.
 */
#include "net/memory_transport.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/random.h"

namespace valkor {

namespace {

// Marks an item that belongs to no link, such as a refused connection's notice. Real link ids
// count up from 0.
constexpr uint32_t kNoLink = std::numeric_limits<uint32_t>::max();
// Sorts before every finite time, so an item filed under it is due whatever the clock reads. As
// the starting lastReliable it leaves the first message's time unchanged.
constexpr double kAtOnce = -std::numeric_limits<double>::infinity();

// The SplitMix64 step: neighbouring inputs, such as consecutive link numbers, come out as
// unrelated seeds.
uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Uniform in [0, 1) from 32 random bits; loss 0 never drops and loss 1 always does.
double unit(Random& rng) { return rng.nextU32() * (1.0 / 4294967296.0); }

double nonNegative(double v) { return v >= 0 ? v : 0; }  // NaN and negatives become 0

}  // namespace

// Everything lives here, addressed by ids, so endpoints and the hub can be destroyed in any order.
struct MemoryNetwork::State {
  // One direction of a link. Each has its own generator so that traffic on one link never
  // changes the schedule of another.
  struct Direction {
    Random rng;
    double lastReliable = kAtOnce;
    uint32_t nextSequence = 0;
    // Has meaning only once anyDelivered is set. Sequences start at 0, so without that flag the
    // first message would look like a repeat.
    uint32_t lastDelivered = 0;
    bool anyDelivered = false;
  };

  // End 0 is the server, end 1 the client. dir[i] carries messages from end i.
  struct Link {
    uint32_t endpoint[2] = {0, 0};
    PeerId peerAt[2] = {0, 0};  // how each end names the other
    // An end closes when it disconnects or when it polls the other's Disconnected. The link is
    // erased once both are false.
    bool open[2] = {true, true};
    Direction dir[2];
  };

  struct Item {
    uint32_t link = kNoLink;
    int toEnd = 0;
    uint32_t sequence = 0;
    bool sequenced = false;
    TransportEvent event;
  };

  struct Endpoint {
    bool server = false;
    std::string name;
    std::string host;  // a client's address as its server sees it
    double now = 0;
    TransportStats stats;
    std::map<std::pair<double, uint64_t>, Item> inbox;  // by delivery time, then enqueue order
    std::map<PeerId, uint32_t> links;                   // peer id -> link id
  };

  uint64_t seed = 1;
  LinkConditions conditions;
  uint64_t nextOrder = 0;
  uint32_t nextEndpoint = 1;
  uint32_t nextLink = 0;
  // Counted across the whole network, so two servers never give their clients the same id. A
  // client always calls its server kServerPeerId.
  PeerId nextPeer = 1;
  std::unordered_map<uint32_t, Endpoint> endpoints;
  std::unordered_map<uint32_t, Link> links;
  std::map<std::string, uint32_t> listeners;

  // The pointer stays valid while other entries are added, since unordered_map does not move its
  // elements, but not after this entry is erased.
  Endpoint* endpoint(uint32_t id) {
    auto it = endpoints.find(id);
    return it == endpoints.end() ? nullptr : &it->second;
  }
  Link* link(uint32_t id) {
    auto it = links.find(id);
    return it == links.end() ? nullptr : &it->second;
  }

  void put(Endpoint& to, double time, Item item) {
    to.inbox.emplace(std::make_pair(time, nextOrder++), std::move(item));
  }

  // Schedules a message or a Disconnected from `fromEnd`; false when it will never arrive.
  bool transmit(uint32_t linkId, int fromEnd, TransportEvent::Type type, Channel channel,
                std::span<const uint8_t> bytes) {
    Link* l = link(linkId);
    if (!l) return false;
    int toEnd = 1 - fromEnd;
    Endpoint* from = endpoint(l->endpoint[fromEnd]);
    Endpoint* to = endpoint(l->endpoint[toEnd]);
    if (!from || !to || !l->open[toEnd]) return false;
    Direction& d = l->dir[fromEnd];
    // The delay runs on the receiver's clock from the moment of sending, so endpoints whose clocks
    // started at different moments (a world that joined late) see the delay, not their offset.
    double time = to->now + conditions.latency + conditions.jitter * unit(d.rng);
    Item item;
    item.link = linkId;
    item.toEnd = toEnd;
    item.event.type = type;
    item.event.peer = l->peerAt[toEnd];
    item.event.channel = channel;
    // With latency 0.05 and jitter 0.02, a draw of 0.5 delivers at the receiver's now + 0.06.
    // Unreliable messages keep that time as it is, so jitter can reorder them; the sequence number
    // lets poll discard the late ones.
    if (type == TransportEvent::Type::Data && channel == Channel::Unreliable) {
      if (conditions.loss > 0 && unit(d.rng) < conditions.loss) return false;
      item.sequenced = true;
      item.sequence = d.nextSequence++;
    } else {
      // Reliable traffic and the closing notice keep their order: never earlier than the last.
      time = std::max(time, d.lastReliable);
      d.lastReliable = time;
    }
    item.event.data.assign(bytes.begin(), bytes.end());
    put(*to, time, std::move(item));
    return true;
  }

  // Closes one end and tells the other. The peer entry goes first, so closing the same peer again
  // does nothing.
  void close(uint32_t endpointId, PeerId peer) {
    Endpoint* e = endpoint(endpointId);
    if (!e) return;
    auto it = e->links.find(peer);
    if (it == e->links.end()) return;
    uint32_t linkId = it->second;
    e->links.erase(it);
    Link* l = link(linkId);
    if (!l) return;
    int end = l->endpoint[0] == endpointId ? 0 : 1;
    if (!l->open[end]) return;
    l->open[end] = false;
    if (l->open[1 - end]) {
      // The notice travels as reliable traffic, so it arrives after the reliable messages already
      // sent. transmit checks only the receiving end, so having closed this one does not stop it.
      transmit(linkId, end, TransportEvent::Type::Disconnected, Channel::Reliable, {});
    } else {
      links.erase(linkId);
    }
  }

  void destroy(uint32_t endpointId) {
    Endpoint* e = endpoint(endpointId);
    if (!e) return;
    // Copied first, because close erases from e->links and would invalidate the loop's iterator.
    // The endpoint itself is erased last, since transmit needs both ends to exist.
    std::vector<PeerId> peers;
    for (auto& [peer, linkId] : e->links) peers.push_back(peer);
    for (PeerId p : peers) close(endpointId, p);
    if (e->server) {
      auto it = listeners.find(e->name);
      if (it != listeners.end() && it->second == endpointId) listeners.erase(it);
    }
    endpoints.erase(endpointId);
  }

  std::optional<TransportEvent> poll(uint32_t endpointId) {
    Endpoint* e = endpoint(endpointId);
    if (!e) return std::nullopt;
    while (!e->inbox.empty()) {
      auto it = e->inbox.begin();
      // The inbox is sorted by time, so when the first item is not due, none behind it is.
      if (it->first.first > e->now) return std::nullopt;
      Item item = std::move(it->second);
      e->inbox.erase(it);
      using Type = TransportEvent::Type;
      if (item.link == kNoLink) return std::move(item.event);
      Link* l = link(item.link);
      // This end has closed, or the link is gone: whatever was still on its way is discarded, and
      // only data counts as dropped.
      if (!l || !l->open[item.toEnd]) {
        if (item.event.type == Type::Data) ++e->stats.messagesDropped;
        continue;
      }
      if (item.event.type == Type::Disconnected) {
        l->open[item.toEnd] = false;
        e->links.erase(item.event.peer);
        // The sender closed its end before sending this notice, so no open end is left. Later
        // items of this link then fail the lookup above.
        if (!l->open[1 - item.toEnd]) links.erase(item.link);
        return std::move(item.event);
      }
      if (item.event.type == Type::Data) {
        if (item.sequenced) {
          Direction& d = l->dir[1 - item.toEnd];
          // Sent as 0, 1, 2 but due as 0, 2, 1: after 2 is delivered, 1 is not above lastDelivered
          // and is dropped. Gaps are accepted.
          if (d.anyDelivered && item.sequence <= d.lastDelivered) {
            ++e->stats.messagesDropped;
            continue;
          }
          d.anyDelivered = true;
          d.lastDelivered = item.sequence;
        }
        ++e->stats.messagesReceived;
        e->stats.userBytesReceived += item.event.data.size();
        e->stats.wireBytesReceived += item.event.data.size();
      }
      return std::move(item.event);
    }
    return std::nullopt;
  }

  // A message that is too large or has no such peer counts only as dropped. One lost on the link
  // counts as both sent and dropped, in the sender's statistics.
  void send(uint32_t endpointId, PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
    Endpoint* e = endpoint(endpointId);
    if (!e) return;
    auto it = e->links.find(peer);
    if (bytes.size() > kMaxMessageSize || it == e->links.end()) {
      ++e->stats.messagesDropped;
      return;
    }
    Link* l = link(it->second);
    int end = l && l->endpoint[0] == endpointId ? 0 : 1;
    ++e->stats.messagesSent;
    e->stats.userBytesSent += bytes.size();
    e->stats.wireBytesSent += bytes.size();
    if (!transmit(it->second, end, TransportEvent::Type::Data, channel, bytes)) {
      ++e->stats.messagesDropped;
    }
  }

  uint32_t addEndpoint(bool server, const std::string& name) {
    uint32_t id = nextEndpoint++;
    Endpoint& e = endpoints[id];
    e.server = server;
    e.name = name;
    return id;
  }

  void connect(uint32_t clientId, const std::string& name) {
    Endpoint* client = endpoint(clientId);
    auto it = listeners.find(name);
    Endpoint* server = it == listeners.end() ? nullptr : endpoint(it->second);
    Item notice;
    notice.event.peer = kServerPeerId;
    // Nobody listens under this name: the client still gets its endpoint, and its first poll
    // reports Disconnected.
    if (!server) {
      notice.event.type = TransportEvent::Type::Disconnected;
      put(*client, kAtOnce, std::move(notice));
      return;
    }
    uint32_t linkId = nextLink++;
    Link& l = links[linkId];
    l.endpoint[0] = it->second;
    l.endpoint[1] = clientId;
    l.peerAt[0] = nextPeer++;
    l.peerAt[1] = kServerPeerId;
    // Each direction gets its own seed input: link 3 uses 6 and 7. The same network seed and order
    // of connections therefore repeat the same draws.
    for (int d = 0; d < 2; ++d) l.dir[d].rng.reseed(mix64(seed ^ mix64(uint64_t(linkId) * 2 + d)));
    server->links[l.peerAt[0]] = linkId;
    client->links[kServerPeerId] = linkId;
    // The handshake takes no simulated time; both sides hear of it before anything else on the
    // link.
    for (int end = 0; end < 2; ++end) {
      Item item;
      item.link = linkId;
      item.toEnd = end;
      item.event.type = TransportEvent::Type::Connected;
      item.event.peer = l.peerAt[end];
      put(end == 0 ? *server : *client, kAtOnce, std::move(item));
    }
  }
};

namespace {

// Sharing ownership of the state keeps it alive for endpoints that outlast the MemoryNetwork.
class MemoryEndpoint final : public Transport {
 public:
  MemoryEndpoint(std::shared_ptr<MemoryNetwork::State> state, uint32_t id)
      : state_(std::move(state)), id_(id) {}
  ~MemoryEndpoint() override { state_->destroy(id_); }
  MemoryEndpoint(const MemoryEndpoint&) = delete;
  MemoryEndpoint& operator=(const MemoryEndpoint&) = delete;

  void setTime(double realSeconds) override {
    if (auto* e = state_->endpoint(id_)) e->now = realSeconds;
  }
  std::optional<TransportEvent> poll() override { return state_->poll(id_); }
  void send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) override {
    state_->send(id_, peer, channel, bytes);
  }
  void disconnect(PeerId peer) override { state_->close(id_, peer); }
  // Nothing to push out: send has already filed the message in the receiver's inbox.
  void flush() override {}
  TransportStats stats() const override {
    auto* e = state_->endpoint(id_);
    return e ? e->stats : TransportStats{};
  }
  // For a client this is the name it dialled, not an address of its own.
  Address localAddress() const override {
    Address a;
    if (auto* e = state_->endpoint(id_)) a.host = e->name;
    a.port = 0;
    return a;
  }
  size_t maxMessageSize() const override { return kMaxMessageSize; }
  // Empty once the peer's link or endpoint is gone, and for a client asking about its server,
  // which has no host set.
  std::string peerHost(PeerId peer) const override {
    auto* e = state_->endpoint(id_);
    if (!e) return {};
    auto it = e->links.find(peer);
    auto* l = it == e->links.end() ? nullptr : state_->link(it->second);
    if (!l) return {};
    auto* other = state_->endpoint(l->endpoint[l->endpoint[0] == id_ ? 1 : 0]);
    return other ? other->host : std::string();
  }

 private:
  std::shared_ptr<MemoryNetwork::State> state_;
  uint32_t id_;
};

}  // namespace

MemoryNetwork::MemoryNetwork(uint64_t seed, LinkConditions conditions)
    : state_(std::make_shared<State>()) {
  state_->seed = seed;
  setConditions(conditions);
}

MemoryNetwork::~MemoryNetwork() = default;

// Null when the name is taken; destroying the listening endpoint frees it.
std::unique_ptr<Transport> MemoryNetwork::listen(const std::string& name) {
  if (state_->listeners.count(name)) return nullptr;
  uint32_t id = state_->addEndpoint(true, name);
  state_->listeners[name] = id;
  return std::make_unique<MemoryEndpoint>(state_, id);
}

std::unique_ptr<Transport> MemoryNetwork::connect(const std::string& name, const std::string& fromHost) {
  uint32_t id = state_->addEndpoint(false, name);
  state_->endpoint(id)->host = fromHost;
  auto endpoint = std::make_unique<MemoryEndpoint>(state_, id);
  state_->connect(id, name);
  return endpoint;
}

// Applies to messages sent from now on; those already in an inbox keep their times. Loss is
// clamped to 0..1, so 1.5 becomes 1.
void MemoryNetwork::setConditions(LinkConditions conditions) {
  conditions.latency = nonNegative(conditions.latency);
  conditions.jitter = nonNegative(conditions.jitter);
  conditions.loss = std::min(nonNegative(conditions.loss), 1.0);
  state_->conditions = conditions;
}

}  // namespace valkor
