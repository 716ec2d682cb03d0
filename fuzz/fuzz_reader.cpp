// Drives NetReader over arbitrary bytes. The input chooses its own reads: byte 0 says how many
// op bytes follow (at most 64), the rest is the message. Each op's low nibble picks a read and
// its high nibble a parameter (string cap, byte count).
//
// Checked on every read: no crash, no allocation beyond the input, failure is sticky and keeps
// the position, a failed read yields a zero value, strings respect their cap. Checked at the end:
// whatever decoded re-encodes through NetWriter and decodes again to the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "net/wire.h"

namespace {

using valkor::NetReader;
using valkor::NetWriter;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr size_t kCaps[] = {0, 1, 16, valkor::kDefaultStringCap,
                            std::numeric_limits<size_t>::max()};

size_t capFor(uint8_t param) { return kCaps[param % (sizeof kCaps / sizeof kCaps[0])]; }
size_t countFor(uint8_t param) { return param == 15 ? std::numeric_limits<size_t>::max() : param; }

template <typename T>
bool allZero(const T& v) {
  T zero{};
  return std::memcmp(&v, &zero, sizeof v) == 0;
}

// Performs one read, checks its contract and, when it succeeds, writes the value to `w`.
// Returns whether the reader is still healthy.
bool step(uint8_t op, NetReader& r, NetWriter& w, size_t size) {
  const bool failedBefore = r.failed();
  const size_t before = r.position();
  const uint8_t param = op >> 4;
  bool zero = true;      // whether the value read is the zero value
  static NetWriter out;  // reused: keeps the fuzzer's allocation churn low
  out.clear();
  switch (op & 0x0F) {
    case 0: {
      auto v = r.readU8();
      zero = v == 0;
      out.writeU8(v);
      break;
    }
    case 1: {
      auto v = r.readInt32();
      zero = v == 0;
      out.writeInt32(v);
      break;
    }
    case 2: {
      auto v = r.readPacked();
      zero = v == 0;
      out.writePacked(v);
      break;
    }
    case 3: {
      auto v = r.readPackedSigned();
      zero = v == 0;
      out.writePackedSigned(v);
      break;
    }
    case 4: {
      auto v = r.readPackedByte();
      zero = v == 0;
      out.writePackedByte(v);
      break;
    }
    case 5: {
      auto v = r.readFloat();
      zero = allZero(v);
      out.writeFloat(v);
      break;
    }
    case 6: {
      auto v = r.readVec3();
      zero = allZero(v);
      out.writeVec3(v);
      break;
    }
    case 7: {
      auto v = r.readQuat();
      zero = v == valkor::quat{};
      out.writeQuat(v);
      break;
    }
    case 8: {
      bool v = r.readBool();
      zero = !v;
      out.writeBool(v);
      break;
    }
    case 9: {
      size_t cap = capFor(param);
      std::string s = r.readString(cap);
      check(s.size() <= cap);
      check(s.size() <= size);
      zero = s.empty();
      out.writeString(s, cap);
      break;
    }
    case 10: {
      size_t n = countFor(param);
      auto bytes = r.readBytes(n);
      check(r.failed() ? bytes.empty() : bytes.size() == n);
      zero = bytes.empty();
      out.writeBytes(bytes);
      break;
    }
    default: {
      // No read: the queries alone must agree with each other.
      check(r.finishedCleanly() == (!r.failed() && r.atEnd()));
      return !r.failed();
    }
  }
  check(r.position() <= size);
  if (failedBefore) check(r.failed());
  if (r.failed()) {
    check(r.position() == before);
    check(r.remaining() == 0);
    check(!r.finishedCleanly());
    check(zero);
    return false;
  }
  check(r.remaining() == size - r.position());
  w.writeBytes(out.data());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t opCount = std::min<size_t>({data[0], 64, size - 1});
  std::span<const uint8_t> ops(data + 1, opCount);
  std::span<const uint8_t> message(data + 1 + opCount, size - 1 - opCount);

  NetReader r(message);
  NetWriter first;
  size_t healthy = 0;
  bool failed = false;
  for (uint8_t op : ops) {
    // Reads after a failure still run: they must stay failed and yield zero values.
    failed = !step(op, r, first, message.size()) || failed;
    if (!failed) ++healthy;
  }
  // The reads that succeeded, replayed over their own re-encoding, give the same bytes again.
  NetReader again(first.data());
  NetWriter second;
  for (size_t i = 0; i < healthy; ++i) check(step(ops[i], again, second, first.size()));
  check(again.finishedCleanly());
  check(second.data() == first.data());
  return 0;
}
