/*
 * Turns typed values into message bytes and back. NetWriter appends to one growing buffer;
 * NetReader walks a span it does not own, keeping a position and a failure flag. Vectors and
 * quaternions go through the float pair, and floats through the int32 pair, so those two functions
 * alone set the byte order. No field carries a type or name, so a reader must ask for the same
 * fields in the same order as they were written.
 */
#include "net/wire.h"

#include "engine/utf8.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace valkor {

namespace {

bool isWellFormedUtf8(std::span<const uint8_t> bytes) {
  return utf8::isWellFormed({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace

// ---- NetWriter ----

void NetWriter::writeU8(uint8_t v) { buf_.push_back(v); }

void NetWriter::writeInt32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  // Shifting, rather than copying memory, gives the low byte first whatever the host's byte order.
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Seven bits per byte, lowest first, with the top bit meaning more follow: 300 becomes AC 02.
void NetWriter::writePacked(uint32_t v) {
  while (v >= 0x80) {
    buf_.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  buf_.push_back(static_cast<uint8_t>(v));
}

void NetWriter::writeFloat(float v) {
  writeInt32(static_cast<int32_t>(std::bit_cast<uint32_t>(v)));
}

void NetWriter::writeVec3(vec3 v) {
  writeFloat(v.x);
  writeFloat(v.y);
  writeFloat(v.z);
}

void NetWriter::writeQuat(quat q) {
  writeFloat(q.x);
  writeFloat(q.y);
  writeFloat(q.z);
  writeFloat(q.w);
}

void NetWriter::writeBool(bool v) { buf_.push_back(v ? 1 : 0); }

void NetWriter::writeString(std::string_view s, size_t cap) {
  // The length travels packed over 32 bits.
  cap = std::min<size_t>(cap, std::numeric_limits<uint32_t>::max());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  // As many bytes as fit under the cap in whole characters.
  size_t out = utf8::prefix(s, cap).size();
  writePacked(static_cast<uint32_t>(out));
  size_t done = 0;
  for (size_t i = 0; done < out;) {
    // The length is already in the buffer, so the loop must add exactly that many bytes. One bad
    // byte becomes one '?', which keeps both counters in step.
    size_t n = utf8::sequenceLength(p + i, s.size() - i);
    if (n == 0) {
      buf_.push_back('?');
      ++i;
      ++done;
    } else {
      buf_.insert(buf_.end(), p + i, p + i + n);
      i += n;
      done += n;
    }
  }
}

void NetWriter::writeBytes(std::span<const uint8_t> bytes) {
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

// ---- NetReader ----

bool NetReader::need(size_t n) {
  if (failed_) return false;
  // Subtracting from the size cannot wrap, since pos_ never passes the end; pos_ + n could for a
  // huge n.
  if (data_.size() - pos_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}

uint8_t NetReader::readU8() {
  if (!need(1)) return 0;
  return data_[pos_++];
}

int32_t NetReader::readInt32() {
  if (!need(4)) return 0;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return static_cast<int32_t>(u);
}

uint32_t NetReader::readPacked() {
  if (failed_) return 0;
  uint32_t v = 0;
  // A local cursor leaves pos_ untouched until the value is complete.
  size_t p = pos_;
  for (int i = 0; i < 5; ++i) {
    if (p >= data_.size()) {
      failed_ = true;
      return 0;
    }
    uint8_t b = data_[p++];
    // The fifth byte carries the top four bits; anything above 0x0F, its continuation bit
    // included, would overflow 32 bits or announce a sixth byte.
    if (i == 4 && b > 0x0F) {
      failed_ = true;
      return 0;
    }
    // AC 02 gives 0x2C, then 2 << 7, so 44 + 256 = 300. Padded forms such as 80 00 are accepted
    // too, here as 0.
    v |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      pos_ = p;
      return v;
    }
  }
  failed_ = true;  // unreachable: the fifth byte either ends the value or fails above
  return 0;
}

uint8_t NetReader::readPackedByte() {
  const size_t start = pos_;
  uint32_t v = readPacked();
  if (v > 0xFF) {
    // readPacked() has already moved past the value, so the position is put back by hand.
    pos_ = start;
    failed_ = true;
    return 0;
  }
  return failed_ ? 0 : static_cast<uint8_t>(v);
}

float NetReader::readFloat() {
  if (!need(4)) return 0.f;
  return std::bit_cast<float>(static_cast<uint32_t>(readInt32()));
}

vec3 NetReader::readVec3() {
  // Checking all twelve bytes first keeps a short input from using up x before y fails.
  if (!need(12)) return {};
  vec3 v;
  v.x = readFloat();
  v.y = readFloat();
  v.z = readFloat();
  return v;
}

quat NetReader::readQuat() {
  if (!need(16)) return {};
  quat q;
  q.x = readFloat();
  q.y = readFloat();
  q.z = readFloat();
  q.w = readFloat();
  return q;
}

bool NetReader::readBool() {
  if (!need(1)) return false;
  uint8_t b = data_[pos_];
  if (b > 1) {
    failed_ = true;
    return false;
  }
  ++pos_;
  return b == 1;
}

std::string NetReader::readString(size_t cap) {
  const size_t start = pos_;
  uint32_t len = readPacked();
  if (failed_) return {};
  // Both limits are checked before anything is allocated.
  if (len > cap || len > data_.size() - pos_) {
    // Steps back over the length as well, not just the text.
    pos_ = start;
    failed_ = true;
    return {};
  }
  auto bytes = data_.subspan(pos_, len);
  if (!isWellFormedUtf8(bytes)) {
    pos_ = start;
    failed_ = true;
    return {};
  }
  pos_ += len;
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::span<const uint8_t> NetReader::readBytes(size_t n) {
  if (!need(n)) return {};
  auto s = data_.subspan(pos_, n);
  pos_ += n;
  // The view points into the reader's input and is valid only as long as that is.
  return s;
}

}  // namespace valkor
