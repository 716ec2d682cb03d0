#pragma once
// Transports move opaque messages between one server and its clients. Channel 0 is reliable and
// ordered; channel 1 is unreliable and sequenced (a late message is dropped, never reordered).
// Everything runs on the caller's thread: poll() hands out what arrived, send() queues, flush()
// pushes the queue out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace valkor {

using PeerId = uint32_t;

// A client transport's one peer, the server. Peer ids a server hands out start at 1 and are never
// reused by that server (0 is never a peer).
inline constexpr PeerId kServerPeerId = 1;

// The largest message either transport carries. The receiving side refuses bigger packets before
// buffering them, so a hostile peer cannot make it hold more than this per message.
inline constexpr size_t kMaxMessageSize = 256 * 1024;

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

struct TransportEvent {
  enum class Type : uint8_t { Connected, Disconnected, Data };
  Type type = Type::Data;
  PeerId peer = 0;
  Channel channel = Channel::Reliable;
  std::vector<uint8_t> data;
};

struct TransportStats {
  uint64_t userBytesSent = 0;      // message payloads handed to send()
  uint64_t userBytesReceived = 0;  // message payloads handed out by poll()
  uint64_t wireBytesSent = 0;      // bytes on the wire, with the transport's own framing
  uint64_t wireBytesReceived = 0;
  uint64_t messagesSent = 0;
  uint64_t messagesReceived = 0;
  uint64_t messagesDropped = 0;    // lost, late, or refused for size
};

// "host:port"; host may be a name or a dotted address, port 0 asks for any free port.
// parse() gives nothing for anything else (empty host, missing or non-numeric port, port above
// 65535, spaces or other characters that cannot be part of a host name).
struct Address {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  static std::optional<Address> parse(std::string_view text);
  std::string toString() const;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // The caller's real time in seconds; transports that simulate delay deliver by it.
  virtual void setTime(double /*realSeconds*/) {}
  // The next event, or nothing when none is waiting.
  virtual std::optional<TransportEvent> poll() = 0;
  // Unknown peers and messages above maxMessageSize() are dropped and counted.
  virtual void send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) = 0;
  // Ends the connection. Reliable messages already sent still reach the peer, then the peer
  // receives Disconnected; this side reports nothing more about that peer.
  virtual void disconnect(PeerId peer) = 0;
  virtual void flush() = 0;
  virtual TransportStats stats() const = 0;
  // The address a listening transport is bound to (the real port when 0 was asked).
  virtual Address localAddress() const = 0;
  // Largest message send() accepts; larger ones are dropped and counted.
  virtual size_t maxMessageSize() const = 0;
  // The network address (host, no port) a connected peer comes from; empty when unknown. The
  // server caps the connections of one address by it.
  virtual std::string peerHost(PeerId /*peer*/) const { return {}; }
};

}  // namespace valkor
