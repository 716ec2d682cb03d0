#pragma once
// Shared by the server and client sides of the network manager: how a message starts.

#include "net/network_manager.h"

namespace valkor::detail {

inline NetWriter beginMessage(NetMsg type) {
  NetWriter w;
  w.writeU8(static_cast<uint8_t>(type));
  return w;
}

}  // namespace valkor::detail
