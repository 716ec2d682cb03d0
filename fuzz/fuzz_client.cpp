// A client's handling of arbitrary messages from its server: a client that has joined a hosted
// match and loaded its scene, fed messages cut from the input as if the server had sent them,
// between the real server's own.
//
// Message flags: bit 3 = two-byte length; bit 4 = a frame of both worlds runs after the message.

#include <cstddef>
#include <cstdint>

#include "net_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  fuzz::NetRig rig;
  NetworkManager& net = rig.clientNet();
  fuzz::forEachMessage(data, size, [&](uint8_t flags, std::span<const uint8_t> msg) {
    {
      WorldScope scope(rig.client->world());
      net.handleClientMessage(msg);
    }
    if (flags & 0x10) rig.step();
  });
  rig.step();
  return 0;
}
