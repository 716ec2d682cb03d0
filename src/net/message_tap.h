#pragma once
// What a client's network manager takes in from the server, as it takes it: a recorder listens
// here. The tap sees each message before the client's dispatch handles it.

#include <span>

#include "net/transport.h"

namespace valkor {

class NetMessageTap {
 public:
  virtual ~NetMessageTap() = default;
  virtual void clientReceived(Channel channel, std::span<const uint8_t> bytes) = 0;
  virtual void clientDisconnected() = 0;
};

}  // namespace valkor
