#pragma once
// Real connections over UDP with libenet: channel 0 reliable, channel 1 unreliable sequenced,
// a lowered maximum packet size on the server, 64-bit byte counters.

#include <memory>
#include <string>

#include "net/transport.h"

namespace valkor {

// A server bound to `address` (port 0: any free port; localAddress() tells which).
// Null with `error` set when the address cannot be bound.
std::unique_ptr<Transport> enetListen(const Address& address, size_t maxPeers, std::string& error);
// A client connecting to `address`; it reports Connected (peer = the server) or Disconnected.
std::unique_ptr<Transport> enetConnect(const Address& address, std::string& error);

}  // namespace valkor
