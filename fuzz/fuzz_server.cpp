// The server's handling of arbitrary incoming messages: a hosted match with a joined client and
// an un-greeted connection, fed messages cut from the input as if one of them (or a stranger)
// had sent them.
//
// Message flags: bit 0 = unreliable channel; bit 1 = from a stranger (a peer the host does not
// know), else bit 2 = from the connection that has not greeted, else from the joined client;
// bit 3 = two-byte length; bit 4 = a frame of both worlds runs after the message.

#include <cstddef>
#include <cstdint>

#include "net_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  fuzz::NetRig rig;
  NetworkManager& net = rig.hostNet();
  fuzz::forEachMessage(data, size, [&](uint8_t flags, std::span<const uint8_t> msg) {
    PeerId peer = (flags & 2) ? 9999 : (flags & 4) ? rig.silentPeer : rig.clientPeer;
    {
      WorldScope scope(rig.host->world());
      net.handleServerMessage(peer, (flags & 1) ? Channel::Unreliable : Channel::Reliable, msg);
    }
    if (flags & 0x10) rig.step();
  });
  rig.step();
  return 0;
}
