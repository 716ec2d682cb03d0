// The SDK bridge's handling of whatever the plug-in sends: every incoming operation, with
// arbitrary text, delivered between frames like the plug-in's own messages. State queries and
// image requests are pending, so that answers find callbacks to run. Every input gets a session
// of its own, so that a crash input reproduces alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/session/session.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {
namespace {

const char* const kOperations[] = {"SDKCallU3D", "ThreadGetState", "GetImageBytes", "GetCompanyName"};

}  // namespace
}  // namespace valkor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  SessionOptions o;
  o.headlessPlayer = false;
  Session session(content::minimal(), o);
  World& w = session.world();
  WorldScope scope(w);
  UnityCallSDK::SendQueryStateID("104", [](const Data&) {});
  UnityCallSDK::SendGetImageID("140", [](const std::vector<uint8_t>&, const std::string&, const std::string&,
                                          const std::string&) {});
  // Input: [operation][length][text]...
  size_t pos = 0;
  while (pos + 2 <= size) {
    const char* op = kOperations[data[pos] % 4];
    size_t len = std::min<size_t>(data[pos + 1], size - pos - 2);
    w.postMessage("UnityCallSDK", op, std::string(reinterpret_cast<const char*>(data + pos + 2), len));
    pos += 2 + len;
  }
  w.step();
  return 0;
}
