#pragma once
// Transports move opaque messages between one server and its clients. Channel 0 is reliable and
// ordered; channel 1 is unreliable and sequenced (a late message is dropped, never reordered).
// Everything runs on the caller's thread: poll() hands out what arrived, send() queues, flush()
// pushes the queue out.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace valkor {

using PeerId = uint32_t;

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
  virtual void send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) = 0;
  virtual void disconnect(PeerId peer) = 0;
  virtual void flush() = 0;
  virtual TransportStats stats() const = 0;
  // The address a listening transport is bound to (the real port when 0 was asked).
  virtual Address localAddress() const = 0;
  // Largest message send() accepts; larger ones are dropped and counted.
  virtual size_t maxMessageSize() const = 0;
};

}  // namespace valkor
