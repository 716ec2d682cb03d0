// Drives the recording reader over arbitrary bytes. Checked: no crash and no allocation beyond
// what the input could hold (the sanitizers watch), a refusal always gives its reason and leaves
// nothing behind, and whatever is accepted encodes to a file that reads back and encodes to the
// same bytes again (the input itself may spell a number in more bytes than needed).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/recording.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  valkor::Recording rec;
  std::string error;
  if (!valkor::decodeRecording(bytes, rec, error)) {
    check(!error.empty());
    check(rec.frames.empty() && rec.serverTrack.empty());
    return 0;
  }
  std::vector<uint8_t> again = valkor::encodeRecording(rec);
  valkor::Recording back;
  check(valkor::decodeRecording(again, back, error));
  check(back.frames.size() == rec.frames.size() && back.serverTrack.size() == rec.serverTrack.size());
  check(valkor::encodeRecording(back) == again);
  return 0;
}
