#pragma once
// Real connections over UDP with libenet: channel 0 reliable, channel 1 unreliable sequenced, a
// maximum packet size lowered to kMaxMessageSize on both sides, 64-bit byte counters.
//
// Peer ids are this side's own, increasing from 1 and never reused by one transport. A peer that
// acknowledges nothing for about 10 s (checked as ENet retransmits, so up to about 16 s), a server
// that never answers included, is reported Disconnected. Destroying a transport waits at most
// 0.2 s for its reliable messages to be acknowledged, then tells every peer it is leaving.
//
// poll() reads the socket until it is drained, at most about 4 ms per frame (the polls up to one
// that hands out nothing), so datagrams ENet cannot use (empty, oversize, noise) from anyone are
// consumed and dropped without holding up the peers' traffic behind them.

#include <memory>
#include <string>

#include "net/transport.h"

namespace valkor {

// A server bound to `address` (port 0: any free port; localAddress() tells which; host empty or
// "0.0.0.0": every interface). Null with `error` set when the address cannot be resolved or
// bound, or maxPeers is not between 1 and 4095.
std::unique_ptr<Transport> enetListen(const Address& address, size_t maxPeers, std::string& error);
// A client connecting to `address`; it reports Connected (peer kServerPeerId) or Disconnected.
// Null with `error` set when the host cannot be resolved (a name is looked up now, blocking) or
// the port is 0.
std::unique_ptr<Transport> enetConnect(const Address& address, std::string& error);

}  // namespace valkor
