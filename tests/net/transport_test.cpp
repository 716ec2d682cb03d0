/*
 * Sends messages through pairs of Transport endpoints, first in memory and then over ENet on
 * loopback, and checks the events that come out of the other end. The memory tests move each
 * endpoint's clock by hand with setTime, so delay and loss follow from the seed and not from the
 * machine. The ENet tests run in real time and keep pumping until a condition holds or a limit is
 * reached. Payloads carry their own index or text, which lets a test read order, loss and delay
 * off what arrives.
 */
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "net/enet_transport.h"
#include "net/memory_transport.h"
#include "net/transport.h"
#include "net/wire.h"

namespace valkor {
namespace {

using Type = TransportEvent::Type;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The payload is the message's own number, so the receiver can tell which messages are missing
// and, where the send time follows from the number, how long each one took.
Bytes indexMessage(int32_t i) {
  NetWriter w;
  w.writeInt32(i);
  return w.data();
}
// Expects a payload made by indexMessage; callers check for a Data event first, since other events
// carry no number.
int32_t indexOf(const Bytes& b) {
  NetReader r(b);
  return r.readInt32();
}

// Takes events in the order poll() gives them until it has none left. The guard ends the loop
// after 100000 events, so a transport that never runs dry fails a test instead of hanging it.
std::vector<TransportEvent> drain(Transport& t) {
  std::vector<TransportEvent> out;
  for (int guard = 0; guard < 100000; ++guard) {
    auto e = t.poll();
    if (!e) break;
    out.push_back(std::move(*e));
  }
  return out;
}

// ---- Address ----

TEST(Address, ParsesHostAndPort) {
  struct Case {
    const char* text;
    std::string host;
    uint16_t port;
  };
  // Ports 0 and 65535 are the two ends of the 16-bit range, and toString() must give back the very
  // text that was parsed.
  const Case good[] = {
      {"127.0.0.1:7777", "127.0.0.1", 7777},
      {"localhost:0", "localhost", 0},
      {"arena-3.lan:65535", "arena-3.lan", 65535},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    auto a = Address::parse(c.text);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->toString(), c.text);
  }
  // Several of these would slip through a lenient number parser: 65536 wraps to 0 and -1 to 65535
  // in 16 bits, while the standard conversions accept a plus sign, leading blanks and trailing
  // letters.
  for (const char* bad : {"", "127.0.0.1", ":7777", "host:", "host:65536", "host:-1", "host:+80",
                          "host:80x", "host: 80", "ho st:80", "host:99999999999", "a:b:1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Address::parse(bad));
  }
}

// ---- MemoryNetwork ----

// What a server hears from one client sending on both channels under jitter and loss, as
// (millisecond of arrival, channel, payload).
std::vector<std::tuple<int, Channel, int32_t>> scheduleFor(uint64_t seed) {
  // 50 ms of latency, up to 40 ms of jitter and a quarter of the unreliable messages lost.
  MemoryNetwork net(seed, {0.05, 0.04, 0.25});
  auto server = net.listen("s");
  auto client = net.connect("s");
  std::vector<std::tuple<int, Channel, int32_t>> out;
  // Sending stops at 195 ms, after 40 messages per channel. The last of them is due by about 285
  // ms, so the run to 1000 ms catches everything that will arrive.
  for (int ms = 0; ms <= 1000; ++ms) {
    server->setTime(ms / 1000.0);
    client->setTime(ms / 1000.0);
    if (ms < 200 && ms % 5 == 0) {
      client->send(kServerPeerId, Channel::Reliable, indexMessage(ms));
      client->send(kServerPeerId, Channel::Unreliable, indexMessage(ms));
    }
    for (auto& e : drain(*server)) {
      if (e.type == Type::Data) out.emplace_back(ms, e.channel, indexOf(e.data));
    }
  }
  return out;
}

// Arrival times are part of the comparison, so jitter as well as loss must depend on the seed
// alone.
TEST(MemoryTransport, SameSeedSameSchedule) {
  auto first = scheduleFor(7);
  EXPECT_EQ(first, scheduleFor(7));
  EXPECT_NE(first, scheduleFor(8));
}

TEST(MemoryTransport, JitterKeepsReliableOrderAndSequencesUnreliable) {
  constexpr int kCount = 100;
  constexpr int kLatencyMs = 100, kJitterMs = 50;
  MemoryNetwork net(11, {kLatencyMs / 1000.0, kJitterMs / 1000.0, 0});
  auto server = net.listen("s");
  auto client = net.connect("s");
  std::vector<int32_t> reliable, unreliable;
  for (int ms = 0; ms <= 1000; ++ms) {
    server->setTime(ms / 1000.0);
    client->setTime(ms / 1000.0);
    // Message i leaves at millisecond 2i, far closer together than the jitter.
    if (ms % 2 == 0 && ms / 2 < kCount) {
      client->send(kServerPeerId, Channel::Reliable, indexMessage(ms / 2));
      client->send(kServerPeerId, Channel::Unreliable, indexMessage(ms / 2));
    }
    for (auto& e : drain(*server)) {
      if (e.type != Type::Data) continue;
      int32_t i = indexOf(e.data);
      int sentMs = 2 * i;
      // Message 10 leaves at 20 ms and must be seen from 120 to 171 ms. The extra millisecond is
      // there because the clock moves in whole steps. A reliable message held back for an earlier
      // one still fits, since the earlier one's limit is lower.
      EXPECT_GE(ms, sentMs + kLatencyMs) << "message " << i;
      EXPECT_LE(ms, sentMs + kLatencyMs + kJitterMs + 1) << "message " << i;
      (e.channel == Channel::Reliable ? reliable : unreliable).push_back(i);
    }
  }
  std::vector<int32_t> all(kCount);
  for (int i = 0; i < kCount; ++i) all[i] = i;
  EXPECT_EQ(reliable, all);
  // Late unreliable messages are dropped, never handed out of order.
  EXPECT_TRUE(std::is_sorted(unreliable.begin(), unreliable.end()));
  // is_sorted lets equal neighbours pass, so this second check is what rules out a message
  // delivered twice.
  EXPECT_EQ(std::adjacent_find(unreliable.begin(), unreliable.end()), unreliable.end());
  EXPECT_LT(unreliable.size(), size_t(kCount));
  // Loss is zero here, so whatever is missing came too late. Late messages are counted by the
  // receiver, while those lost at random are counted by the sender, as the next test shows.
  EXPECT_EQ(server->stats().messagesDropped, kCount - unreliable.size());
}

TEST(MemoryTransport, LossHitsOnlyTheUnreliableChannel) {
  constexpr int kCount = 200;
  MemoryNetwork net(5, {0, 0, 0.5});
  auto server = net.listen("s");
  auto client = net.connect("s");
  // Without latency or jitter everything is due at time zero, so neither clock has to be moved.
  for (int i = 0; i < kCount; ++i) {
    client->send(kServerPeerId, Channel::Reliable, indexMessage(i));
    client->send(kServerPeerId, Channel::Unreliable, indexMessage(i));
  }
  int reliable = 0, unreliable = 0;
  for (auto& e : drain(*server)) {
    if (e.type != Type::Data) continue;
    if (e.channel == Channel::Reliable) {
      // The running count doubles as the expected index, which checks order and completeness at
      // once.
      EXPECT_EQ(indexOf(e.data), reliable);
      ++reliable;
    } else {
      ++unreliable;
    }
  }
  EXPECT_EQ(reliable, kCount);
  // About 100 of the 200 should survive; the bounds of 50 and 150 are wide enough not to depend on
  // the exact draws.
  EXPECT_GT(unreliable, kCount / 4);
  EXPECT_LT(unreliable, kCount * 3 / 4);
  // A lost message still counts as sent, so the total is 400 whatever the loss.
  EXPECT_EQ(client->stats().messagesSent, uint64_t(2 * kCount));
  EXPECT_EQ(client->stats().messagesDropped, uint64_t(kCount - unreliable));
}

TEST(MemoryTransport, ConnectionLifecycle) {
  MemoryNetwork net(3, {0.02, 0, 0});
  auto server = net.listen("arena");
  ASSERT_TRUE(server);
  // A name that is already being listened on gives null instead of a second server.
  EXPECT_EQ(net.listen("arena"), nullptr);

  auto a = net.connect("arena");
  auto b = net.connect("arena");
  // No clock has moved yet: the Connected events arrive at once, and the 20 ms of latency shows
  // only in what is sent afterwards.
  auto events = drain(*server);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, Type::Connected);
  EXPECT_EQ(events[0].peer, 1u);
  EXPECT_EQ(events[1].type, Type::Connected);
  EXPECT_EQ(events[1].peer, 2u);
  events = drain(*a);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::Connected);
  EXPECT_EQ(events[0].peer, kServerPeerId);

  // A says goodbye and leaves; B's endpoint is simply destroyed.
  a->send(kServerPeerId, Channel::Reliable, bytesOf("bye"));
  // Disconnecting right after a reliable send must not overtake it; the server has to see "bye"
  // before the Disconnected.
  a->disconnect(kServerPeerId);
  b.reset();
  // The side that disconnects gets no event for it; only the other side is told.
  EXPECT_TRUE(drain(*a).empty());
  // One millisecond short of the latency, so nothing may be visible yet.
  server->setTime(0.019);
  EXPECT_TRUE(drain(*server).empty());
  server->setTime(0.02);
  events = drain(*server);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, Type::Data);
  EXPECT_EQ(textOf(events[0].data), "bye");
  EXPECT_EQ(events[1].type, Type::Disconnected);
  EXPECT_EQ(events[1].peer, 1u);
  EXPECT_EQ(events[2].type, Type::Disconnected);
  EXPECT_EQ(events[2].peer, 2u);

  // Ids are not reused; a send to a peer that left is dropped.
  auto c = net.connect("arena");
  events = drain(*server);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].peer, 3u);
  server->send(1, Channel::Reliable, bytesOf("late"));
  EXPECT_EQ(server->stats().messagesDropped, 1u);

  // The server going away reaches its clients.
  drain(*c);
  server.reset();
  // The server's clock stood at 0.02, and with 0.02 of latency the news is due at 0.04; this
  // client's clock was still at zero and has to be moved past that.
  c->setTime(0.05);
  events = drain(*c);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::Disconnected);
  EXPECT_EQ(events[0].peer, kServerPeerId);

  // Nobody listens under that name any more.
  auto orphan = net.connect("arena");
  events = drain(*orphan);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::Disconnected);
}

TEST(MemoryTransport, EndpointsOutliveTheHub) {
  auto net = std::make_unique<MemoryNetwork>();
  auto server = net->listen("s");
  auto client = net->connect("s");
  // From here on the endpoints must keep alive whatever they share, because the hub they came from
  // is gone.
  net.reset();
  client->send(kServerPeerId, Channel::Reliable, bytesOf("still here"));
  auto events = drain(*server);
  // The server had not been drained before, so its Connected from the time of the hub comes first.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(textOf(events[1].data), "still here");
}

TEST(MemoryTransport, OversizedMessagesAreDroppedAndCounted) {
  MemoryNetwork net;
  auto server = net.listen("s");
  auto client = net.connect("s");
  const size_t max = client->maxMessageSize();
  // One byte over the limit, then exactly the limit, to pin down that the limit itself is allowed.
  client->send(kServerPeerId, Channel::Reliable, Bytes(max + 1, 0xAB));
  client->send(kServerPeerId, Channel::Reliable, Bytes(max, 0xCD));
  TransportStats sent = client->stats();
  // A message refused for its size counts as dropped but not as sent, unlike one lost on the way,
  // which counts as both.
  EXPECT_EQ(sent.messagesDropped, 1u);
  EXPECT_EQ(sent.messagesSent, 1u);
  EXPECT_EQ(sent.userBytesSent, max);

  auto events = drain(*server);
  ASSERT_EQ(events.size(), 2u);  // Connected, then the message that fit
  EXPECT_EQ(events[1].data.size(), max);
  EXPECT_EQ(server->stats().userBytesReceived, max);
  EXPECT_EQ(server->stats().messagesReceived, 1u);
}

// ---- ENet over loopback ----

struct Side {
  // Not owned: a side must not be pumped once its transport has been destroyed, although its
  // recorded events can still be read.
  Transport* transport;
  std::vector<TransportEvent> events;

  // Events pile up and are kept, so has() searches the whole history and a condition once met
  // stays met. The flush comes last to push out what was sent since the previous round.
  void pump() {
    for (auto& e : drain(*transport)) events.push_back(std::move(e));
    transport->flush();
  }
  // Payload and channel matter for Data events only; for the other types the peer decides.
  bool has(Type type, PeerId peer, std::string_view payload = {},
           Channel channel = Channel::Reliable) const {
    for (const auto& e : events) {
      if (e.type != type || e.peer != peer) continue;
      if (type != Type::Data || (e.channel == channel && textOf(e.data) == payload)) return true;
    }
    return false;
  }
  std::optional<PeerId> firstConnected() const {
    for (const auto& e : events) {
      if (e.type == Type::Connected) return e.peer;
    }
    return std::nullopt;
  }
};

// Pumps every side until `done`, at most 5000 rounds and 10 seconds; `each` runs every round.
bool pumpUntil(std::vector<Side*> sides, const std::function<bool()>& done,
               const std::function<void()>& each = {}) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int round = 0; round < 5000 && std::chrono::steady_clock::now() < deadline; ++round) {
    // Runs before the pumps so that anything it sends is flushed in the same round.
    if (each) each();
    for (Side* s : sides) s->pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Looks once more after the limits are reached, so a condition that has just become true still
  // counts.
  return done();
}

TEST(EnetTransport, LoopbackBothWaysBothChannels) {
  std::string error;
  // Port 0 lets the system choose a free port, so tests running side by side do not collide;
  // localAddress() then tells the real one.
  auto server = enetListen({"127.0.0.1", 0}, 4, error);
  ASSERT_TRUE(server) << error;
  const Address bound = server->localAddress();
  EXPECT_EQ(bound.host, "127.0.0.1");
  EXPECT_NE(bound.port, 0);

  std::string busy;
  EXPECT_EQ(enetListen(bound, 4, busy), nullptr);
  EXPECT_NE(busy.find(bound.toString()), std::string::npos) << busy;
  std::string noPeers;
  EXPECT_EQ(enetListen({"127.0.0.1", 0}, 0, noPeers), nullptr);
  EXPECT_FALSE(noPeers.empty());

  auto clientA = enetConnect(bound, error);
  ASSERT_TRUE(clientA) << error;
  Side s{server.get(), {}}, a{clientA.get(), {}};
  // One thread drives both ends, so both have to be pumped for the handshake to complete.
  ASSERT_TRUE(pumpUntil(
      {&s, &a}, [&] { return s.firstConnected() && a.has(Type::Connected, kServerPeerId); }));
  const PeerId pa = *s.firstConnected();
  EXPECT_EQ(server->peerHost(pa), "127.0.0.1");  // what the per-address cap counts
  EXPECT_EQ(server->peerHost(pa + 1000), "");

  clientA->send(kServerPeerId, Channel::Reliable, bytesOf("a-r"));
  server->send(pa, Channel::Reliable, bytesOf("s-r"));
  // Unreliable messages are repeated until one gets through.
  ASSERT_TRUE(pumpUntil(
      {&s, &a},
      [&] {
        return s.has(Type::Data, pa, "a-r") && s.has(Type::Data, pa, "a-u", Channel::Unreliable) &&
               a.has(Type::Data, kServerPeerId, "s-r") &&
               a.has(Type::Data, kServerPeerId, "s-u", Channel::Unreliable);
      },
      [&] {
        // Asks the recorded events, so the repeats stop as soon as one copy has arrived. The
        // reliable messages above are sent once only.
        if (!s.has(Type::Data, pa, "a-u", Channel::Unreliable))
          clientA->send(kServerPeerId, Channel::Unreliable, bytesOf("a-u"));
        if (!a.has(Type::Data, kServerPeerId, "s-u", Channel::Unreliable))
          server->send(pa, Channel::Unreliable, bytesOf("s-u"));
      }));
  TransportStats stats = clientA->stats();
  EXPECT_GE(stats.messagesReceived, 2u);
  // "a-r" and one "a-u" make 6 bytes; repeats can only add to that.
  EXPECT_GE(stats.userBytesSent, 6u);
  // The wire counters also include the protocol's own headers and control traffic, so they must
  // exceed the user bytes.
  EXPECT_GT(stats.wireBytesSent, stats.userBytesSent);
  EXPECT_GT(stats.wireBytesReceived, stats.userBytesReceived);

  // The server sends B a last word and lets it go: B hears both, in order.
  auto clientB = enetConnect(bound, error);
  ASSERT_TRUE(clientB) << error;
  Side b{clientB.get(), {}};
  ASSERT_TRUE(pumpUntil({&s, &a, &b}, [&] { return b.has(Type::Connected, kServerPeerId); }));
  std::optional<PeerId> pb;
  // B knowing that it is connected does not mean the server has reported it yet, so the server's
  // event is waited for separately. It is B's because its id differs from A's.
  ASSERT_TRUE(pumpUntil({&s, &a, &b}, [&] {
    for (const auto& e : s.events)
      if (e.type == Type::Connected && e.peer != pa) pb = e.peer;
    return pb.has_value();
  }));
  EXPECT_NE(*pb, pa);
  server->send(*pb, Channel::Reliable, bytesOf("bye"));
  server->disconnect(*pb);
  ASSERT_TRUE(pumpUntil({&s, &a, &b}, [&] { return b.has(Type::Disconnected, kServerPeerId); }));
  ASSERT_GE(b.events.size(), 3u);
  // The last event is the Disconnected just waited for, so the one before it must be the farewell:
  // Connected, Data, Disconnected.
  EXPECT_EQ(textOf(b.events[b.events.size() - 2].data), "bye");

  // A's transport goes away right after a last message: the server hears both, in order. The
  // server runs on its own thread here, as it would in its own process, so that it can
  // acknowledge while A's transport is being destroyed.
  std::thread serverThread([&] { pumpUntil({&s}, [&] { return s.has(Type::Disconnected, pa); }); });
  clientA->send(kServerPeerId, Channel::Reliable, bytesOf("last"));
  clientA.reset();
  // While the thread runs it alone touches `s`, and this thread only the client. The events may be
  // read here only after the join.
  serverThread.join();
  ASSERT_TRUE(s.has(Type::Disconnected, pa));
  EXPECT_TRUE(s.has(Type::Data, pa, "last"));
  EXPECT_EQ(s.events.back().type, Type::Disconnected);
  // The server let B go itself, and so gets no Disconnected for it.
  EXPECT_FALSE(s.has(Type::Disconnected, *pb));
}

// A stranger's plain UDP socket on loopback: raw datagrams to a host's port, no handshake.
class RawUdp {
 public:
  explicit RawUdp(const Address& to) {
    to_.port = to.port;
    // Takes a numeric address only. On failure the socket stays null, so callers must check ok()
    // before sending.
    if (enet_address_set_host_ip(&to_, to.host.c_str()) != 0) return;
    socket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    // With a non-blocking socket a full send buffer cannot stall the paced frames of the test.
    if (socket_ != ENET_SOCKET_NULL) enet_socket_set_option(socket_, ENET_SOCKOPT_NONBLOCK, 1);
  }
  ~RawUdp() {
    if (socket_ != ENET_SOCKET_NULL) enet_socket_destroy(socket_);
  }
  // A copy would hold the same socket and destroy it a second time.
  RawUdp(const RawUdp&) = delete;
  RawUdp& operator=(const RawUdp&) = delete;

  bool ok() const { return socket_ != ENET_SOCKET_NULL; }
  void send(std::span<const uint8_t> bytes) {
    ENetBuffer b;
    b.data = const_cast<uint8_t*>(bytes.data());
    b.dataLength = bytes.size();
    // An empty datagram that was sent returns 0, hence `>= 0` and not `> 0`.
    if (enet_socket_send(socket_, &to_, &b, 1) >= 0) ++sent, sentBytes += bytes.size();
  }
  int sent = 0;
  size_t sentBytes = 0;

 private:
  ENetAddress to_{};
  ENetSocket socket_ = ENET_SOCKET_NULL;
};

// A stranger floods the host with what the library cannot use: empty datagrams (where its read
// loop stops), noise, and datagrams above its largest (4096 bytes). A joined client stays
// connected and its pings, one every few frames, are answered within a few frames throughout.
TEST(EnetTransport, FloodOfJunkDatagramsKeepsAJoinedClient) {
  using Clock = std::chrono::steady_clock;
  // 150 frames of 10 ms are 1.5 seconds, with 56 junk datagrams in each and a ping in every fifth,
  // 30 pings in all.
  constexpr int kFrames = 150;
  constexpr auto kFrame = std::chrono::milliseconds(10);
  constexpr int kEmptyPerFrame = 20, kNoisePerFrame = 30, kOversizePerFrame = 6;
  constexpr int kPingEvery = 5;
  constexpr auto kAnswerWithin = std::chrono::milliseconds(250);

  std::string error;
  auto server = enetListen({"127.0.0.1", 0}, 4, error);
  ASSERT_TRUE(server) << error;
  auto client = enetConnect(server->localAddress(), error);
  ASSERT_TRUE(client) << error;
  Side s{server.get(), {}}, c{client.get(), {}};
  ASSERT_TRUE(pumpUntil(
      {&s, &c}, [&] { return s.firstConnected() && c.has(Type::Connected, kServerPeerId); }));
  const PeerId peer = *s.firstConnected();
  // Starts afresh after the handshake; from here on frame() drains the transports directly and the
  // sides are no longer pumped.
  s.events.clear();
  c.events.clear();

  RawUdp stranger(server->localAddress());
  ASSERT_TRUE(stranger.ok());
  std::mt19937 rng(9);
  size_t noiseBytes = 0;
  auto junk = [&](size_t lo, size_t hi) {
    Bytes b(std::uniform_int_distribution<size_t>(lo, hi)(rng));
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };

  std::map<int, Clock::time_point> asked;
  std::map<int, Clock::duration> answered;
  int disconnects = 0;
  // One frame of both sides: the server answers pings, the client records the answers.
  auto frame = [&] {
    for (auto& e : drain(*server)) {
      if (e.type == Type::Disconnected) ++disconnects;
      std::string text = e.type == Type::Data ? textOf(e.data) : "";
      // rfind with position 0 tests for a prefix. "ping 35" is answered with "pong 35", so the
      // client can match the answer to the frame it asked in.
      if (e.peer == peer && text.rfind("ping ", 0) == 0)
        server->send(peer, Channel::Reliable, bytesOf("pong " + text.substr(5)));
    }
    server->flush();
    for (auto& e : drain(*client)) {
      if (e.type == Type::Disconnected) ++disconnects;
      std::string text = e.type == Type::Data ? textOf(e.data) : "";
      if (text.rfind("pong ", 0) != 0) continue;
      int n = std::stoi(text.substr(5));
      // Only the first answer to a ping that was really asked is timed, up to the moment the
      // client reads it.
      if (asked.count(n) && !answered.count(n)) answered[n] = Clock::now() - asked[n];
    }
    client->flush();
  };

  auto next = Clock::now();
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < kEmptyPerFrame; ++i) stranger.send({});
    for (int i = 0; i < kNoisePerFrame; ++i) {
      // sentBytes also grows with the oversize datagrams, so the difference is taken around each
      // send to count the noise alone.
      size_t before = stranger.sentBytes;
      stranger.send(junk(1, 1400));
      noiseBytes += stranger.sentBytes - before;
    }
    // 4097 is the smallest size above the library's limit.
    for (int i = 0; i < kOversizePerFrame; ++i) stranger.send(junk(4097, 9000));
    if (f % kPingEvery == 0) {
      // The time is taken before the send, so any delay in sending counts against the answer.
      asked[f] = Clock::now();
      client->send(kServerPeerId, Channel::Reliable, bytesOf("ping " + std::to_string(f)));
    }
    frame();
    // Steps along a fixed timetable: a slow frame is followed by a shorter sleep, and the delays
    // do not add up.
    next += kFrame;
    std::this_thread::sleep_until(next);
  }
  // The flood is over: late answers still arrive (they are then measured as late).
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (answered.size() < asked.size() && Clock::now() < deadline) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // More than 3750 sends must have gone without an error, or the flood would be too thin to prove
  // anything.
  EXPECT_GT(stranger.sent, kFrames * (kEmptyPerFrame + kNoisePerFrame) / 2);
  // The host read the noise (ENet counts what it reads, oversize datagrams excepted) instead of
  // the system dropping it from a full socket buffer.
  EXPECT_GT(server->stats().wireBytesReceived, noiseBytes * 3 / 4);
  EXPECT_EQ(disconnects, 0);
  // A ping without an answer would not show up as late below, so the counts have to match as well.
  EXPECT_EQ(answered.size(), asked.size());
  int late = 0, worstFrame = -1;
  Clock::duration worst{};
  for (const auto& [n, took] : answered) {
    if (took >= kAnswerWithin) ++late;
    if (took > worst) worst = took, worstFrame = n;
  }
  auto worstMs = std::chrono::duration_cast<std::chrono::milliseconds>(worst).count();
  EXPECT_EQ(late, 0) << "slowest: the ping of frame " << worstFrame << ", answered after "
                     << worstMs << " ms";
}

}  // namespace
}  // namespace valkor
