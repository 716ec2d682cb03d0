#include "net/enet_transport.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace valkor {

namespace {

constexpr size_t kChannelCount = 2;
// The longest a transport's destruction waits for its reliable messages to be acknowledged.
constexpr enet_uint32 kLingerMs = 200;
// A peer that acknowledges nothing for this long is gone (ENet's default is 30 s). The minimum
// keeps a burst of lost packets on a poor link from ending the connection early.
constexpr enet_uint32 kTimeoutMinimumMs = 5000;
constexpr enet_uint32 kTimeoutMaximumMs = 10000;
// ENet's protocol limit on the peers of one host.
constexpr size_t kMaxPeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
// Buffered fragments per peer; a few full-size messages in flight, far below ENet's 32 MB default.
constexpr size_t kMaxWaitingData = 4 * kMaxMessageSize;
// The most time one frame (the polls up to one that hands out nothing) spends reading the
// socket. One read of ENet's stops at an empty datagram, at one above its largest and after 256,
// so the socket is read again while it holds more; under a flood the rest waits for the next
// frame instead of holding the caller.
constexpr std::chrono::microseconds kServiceBudget{4000};

// enet_initialize for the first transport of the process, enet_deinitialize after the last.
class EnetLibrary {
 public:
  static bool acquire(std::string& error) {
    std::lock_guard lock(mutex());
    if (users() == 0 && enet_initialize() != 0) {
      error = "cannot initialise the network library";
      return false;
    }
    ++users();
    return true;
  }
  static void release() {
    std::lock_guard lock(mutex());
    if (users() > 0 && --users() == 0) enet_deinitialize();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static int& users() {
    static int n = 0;
    return n;
  }
};

void* tag(PeerId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
PeerId tagOf(const ENetPeer* peer) {
  return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data));
}

std::string hostText(const ENetAddress& a) {
  if (a.host == ENET_HOST_ANY) return "0.0.0.0";
  char buf[64] = {};
  if (enet_address_get_host_ip(&a, buf, sizeof buf) != 0) return "";
  return buf;
}

// Fills `out` from `address`: a dotted address, a host name resolved now, or empty/"0.0.0.0" for
// every interface (listening only).
bool resolve(const Address& address, bool listening, ENetAddress& out, std::string& error) {
  out.port = address.port;
  if (listening && (address.host.empty() || address.host == "0.0.0.0")) {
    out.host = ENET_HOST_ANY;
    return true;
  }
  if (address.host.empty() || enet_address_set_host(&out, address.host.c_str()) != 0) {
    error = "cannot resolve host \"" + address.host + "\"";
    return false;
  }
  return true;
}

class EnetTransport final : public Transport {
 public:
  EnetTransport(ENetHost* host, bool server, Address local)
      : host_(host), server_(server), local_(std::move(local)) {
    // A hostile peer must not make this host buffer ENet's default of 32 MB per packet.
    host_->maximumPacketSize = kMaxMessageSize;
    host_->maximumWaitingData = kMaxWaitingData;
  }

  ~EnetTransport() override {
    // A peer that receives the disconnect notice drops whatever it has not handed out yet, so
    // reliable messages still in flight (a last goodbye) are given a moment to be acknowledged
    // first. Then every peer is told at once, instead of timing out.
    auto deadline = enet_time_get() + kLingerMs;
    while (awaitingAcknowledgement() && static_cast<int32_t>(deadline - enet_time_get()) > 0) {
      ENetEvent ev;
      if (enet_host_service(host_, &ev, 1) < 0) break;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* p = &host_->peers[i];
      if (p->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(p, 0);
    }
    enet_host_destroy(host_);
    EnetLibrary::release();
  }

  EnetTransport(const EnetTransport&) = delete;
  EnetTransport& operator=(const EnetTransport&) = delete;

  void startConnecting(ENetPeer* server) { connecting_ = server; }

  std::optional<TransportEvent> poll() override {
    service();
    if (pending_.empty()) {
      // The frame's reading is done; the next poll starts the next frame's.
      serviceSpent_ = {};
      serviceDone_ = false;
      return std::nullopt;
    }
    TransportEvent e = std::move(pending_.front());
    pending_.pop_front();
    return e;
  }

  void send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) override {
    auto it = peers_.find(peer);
    if (bytes.size() > kMaxMessageSize || it == peers_.end()) {
      ++stats_.messagesDropped;
      return;
    }
    enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) {
      ++stats_.messagesDropped;
      return;
    }
    if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet) != 0) {
      if (packet->referenceCount == 0) enet_packet_destroy(packet);
      ++stats_.messagesDropped;
      return;
    }
    ++stats_.messagesSent;
    stats_.userBytesSent += bytes.size();
  }

  void disconnect(PeerId peer) override {
    if (!server_ && peer == kServerPeerId && connecting_) {
      enet_peer_disconnect_now(connecting_, 0);
      connecting_ = nullptr;
      return;
    }
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    ENetPeer* p = it->second;
    peers_.erase(it);
    // Untagged, so whatever this peer still sends and its final disconnect are ignored here.
    p->data = nullptr;
    enet_peer_disconnect_later(p, 0);
  }

  void flush() override {
    enet_host_flush(host_);
    countWire();
  }

  TransportStats stats() const override { return stats_; }
  Address localAddress() const override { return local_; }
  size_t maxMessageSize() const override { return kMaxMessageSize; }
  // The peer's address without its port, for the server's per-address cap.
  std::string peerHost(PeerId peer) const override {
    auto it = peers_.find(peer);
    return it == peers_.end() ? std::string() : hostText(it->second->address);
  }

 private:
  bool awaitingAcknowledgement() const {
    for (size_t i = 0; i < host_->peerCount; ++i) {
      const ENetPeer* p = &host_->peers[i];
      bool live =
          p->state == ENET_PEER_STATE_CONNECTED || p->state == ENET_PEER_STATE_DISCONNECT_LATER;
      if (live &&
          (!enet_list_empty(&p->outgoingCommands) || !enet_list_empty(&p->sentReliableCommands)))
        return true;
    }
    return false;
  }

  // Reads the socket until an event is waiting, the socket is drained or the frame's budget is
  // spent. Datagrams ENet cannot use, and traffic from peers this side has let go, are consumed
  // without an event.
  void service() {
    using Clock = std::chrono::steady_clock;
    while (pending_.empty() && !serviceDone_) {
      auto start = Clock::now();
      ENetEvent ev;
      int r = enet_host_service(host_, &ev, 0);
      countWire();
      // A negative result is a datagram ENet could not take (oversize) or a socket error; either
      // way the socket says whether more is waiting.
      if (r > 0)
        handle(ev);
      else if (!readable())
        serviceDone_ = true;
      serviceSpent_ += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
      if (serviceSpent_ >= kServiceBudget) serviceDone_ = true;
    }
  }

  bool readable() const {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    return enet_socket_wait(host_->socket, &condition, 0) == 0 &&
           (condition & ENET_SOCKET_WAIT_RECEIVE) != 0;
  }

  // ENet's own totals are 32 bits and meant to be reset by the user; fold them into ours.
  void countWire() {
    stats_.wireBytesSent += host_->totalSentData;
    stats_.wireBytesReceived += host_->totalReceivedData;
    host_->totalSentData = 0;
    host_->totalReceivedData = 0;
  }

  // Queues the event `ev` stands for, if it concerns somebody this side knows.
  void handle(ENetEvent& ev) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        if (!server_ && ev.peer != connecting_) {
          enet_peer_reset(ev.peer);
          return;
        }
        if (PeerId stale = tagOf(ev.peer); stale != 0 && peers_.erase(stale)) {
          push(TransportEvent::Type::Disconnected, stale);
        }
        PeerId id = nextPeer_++;
        ev.peer->data = tag(id);
        enet_peer_timeout(ev.peer, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
        peers_[id] = ev.peer;
        connecting_ = nullptr;
        push(TransportEvent::Type::Connected, id);
        return;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        PeerId id = tagOf(ev.peer);
        bool known = id != 0 && peers_.count(id) && ev.channelID < kChannelCount;
        if (known) {
          TransportEvent e;
          e.type = TransportEvent::Type::Data;
          e.peer = id;
          e.channel = static_cast<Channel>(ev.channelID);
          e.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
          ++stats_.messagesReceived;
          stats_.userBytesReceived += e.data.size();
          pending_.push_back(std::move(e));
        } else {
          ++stats_.messagesDropped;
        }
        enet_packet_destroy(ev.packet);
        return;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        PeerId id = tagOf(ev.peer);
        ev.peer->data = nullptr;
        if (id != 0 && peers_.erase(id)) {
          push(TransportEvent::Type::Disconnected, id);
          return;
        }
        if (!server_ && ev.peer == connecting_) {
          // The server never answered or refused: the attempt ends like a lost connection.
          connecting_ = nullptr;
          push(TransportEvent::Type::Disconnected, kServerPeerId);
        }
        return;
      }
      case ENET_EVENT_TYPE_NONE:
        return;
    }
  }

  void push(TransportEvent::Type type, PeerId peer) {
    TransportEvent e;
    e.type = type;
    e.peer = peer;
    pending_.push_back(std::move(e));
  }

  ENetHost* host_;
  bool server_;
  Address local_;
  ENetPeer* connecting_ = nullptr;
  // A client's only peer gets the first id, kServerPeerId.
  PeerId nextPeer_ = kServerPeerId;
  std::unordered_map<PeerId, ENetPeer*> peers_;
  std::deque<TransportEvent> pending_;
  // This frame's time reading the socket, and whether its reading is over (drained or spent).
  std::chrono::microseconds serviceSpent_{};
  bool serviceDone_ = false;
  TransportStats stats_;
};

Address boundAddress(ENetHost* host, const Address& asked) {
  Address a = asked;
  ENetAddress bound{};
  if (enet_socket_get_address(host->socket, &bound) == 0) {
    a.port = bound.port;
    if (std::string text = hostText(bound); !text.empty()) a.host = text;
  }
  return a;
}

}  // namespace

std::unique_ptr<Transport> enetListen(const Address& address, size_t maxPeers, std::string& error) {
  if (maxPeers == 0 || maxPeers > kMaxPeers) {
    error = "the peer limit must be between 1 and " + std::to_string(kMaxPeers);
    return nullptr;
  }
  if (!EnetLibrary::acquire(error)) return nullptr;
  ENetAddress a{};
  if (!resolve(address, true, a, error)) {
    EnetLibrary::release();
    return nullptr;
  }
  ENetHost* host = enet_host_create(&a, maxPeers, kChannelCount, 0, 0);
  if (!host) {
    error = "cannot bind " + address.toString();
    EnetLibrary::release();
    return nullptr;
  }
  return std::make_unique<EnetTransport>(host, true, boundAddress(host, address));
}

std::unique_ptr<Transport> enetConnect(const Address& address, std::string& error) {
  if (!EnetLibrary::acquire(error)) return nullptr;
  ENetAddress a{};
  if (!resolve(address, false, a, error)) {
    EnetLibrary::release();
    return nullptr;
  }
  if (a.port == 0) {
    error = "cannot connect to port 0 of " + address.host;
    EnetLibrary::release();
    return nullptr;
  }
  ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (!host) {
    error = "cannot open a socket to connect to " + address.toString();
    EnetLibrary::release();
    return nullptr;
  }
  auto transport =
      std::make_unique<EnetTransport>(host, false, boundAddress(host, Address{"0.0.0.0", 0}));
  ENetPeer* server = enet_host_connect(host, &a, kChannelCount, 0);
  if (!server) {
    error = "cannot start connecting to " + address.toString();
    return nullptr;  // the transport's destructor releases the library
  }
  enet_peer_timeout(server, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
  transport->startConnecting(server);
  return transport;
}

}  // namespace valkor
