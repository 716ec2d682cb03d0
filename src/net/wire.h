#pragma once
// Wire primitives. int32: 4 bytes little-endian. packed: unsigned LEB128 over 32 bits (1-5 bytes,
// minimal on write). Signed values sent packed travel as static_cast<uint32_t> (-1 is
// FF FF FF FF 0F). float: IEEE binary32 little-endian. vec3: x y z floats; quat: x y z w floats.
// bool: one byte 0 or 1. string: packed byte length, then well-formed UTF-8 bytes, capped.
//
// The reader never throws: any malformed input sets a sticky failure flag, after which every read
// returns a zero value, and a failed read leaves position() where that read started. A message
// is accepted only when it decoded cleanly and was consumed exactly (finishedCleanly()).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace valkor {

constexpr size_t kDefaultStringCap = 16 * 1024;

class NetWriter {
 public:
  void writeU8(uint8_t v);
  void writeInt32(int32_t v);
  void writePacked(uint32_t v);
  void writePackedSigned(int32_t v) { writePacked(static_cast<uint32_t>(v)); }
  void writePackedByte(uint8_t v) { writePacked(v); }
  void writeFloat(float v);
  void writeVec3(vec3 v);
  void writeQuat(quat q);
  void writeBool(bool v);
  // Longer strings are cut at `cap` bytes on a UTF-8 character boundary. Bytes that are not part
  // of a well-formed UTF-8 sequence are written as '?', so whatever is written reads back.
  void writeString(std::string_view s, size_t cap = kDefaultStringCap);
  void writeBytes(std::span<const uint8_t> bytes);

  const std::vector<uint8_t>& data() const { return buf_; }
  std::vector<uint8_t>& data() { return buf_; }
  size_t size() const { return buf_.size(); }
  void clear() { buf_.clear(); }

 private:
  std::vector<uint8_t> buf_;
};

class NetReader {
 public:
  NetReader() = default;
  explicit NetReader(std::span<const uint8_t> bytes) : data_(bytes) {}

  uint8_t readU8();
  int32_t readInt32();
  // Rejects a sixth byte and a fifth byte above 0x0F.
  uint32_t readPacked();
  int32_t readPackedSigned() { return static_cast<int32_t>(readPacked()); }
  // A byte sent packed; values above 255 fail.
  uint8_t readPackedByte();
  float readFloat();
  vec3 readVec3();
  quat readQuat();
  // Only 0 and 1 are booleans.
  bool readBool();
  // Fails when the length exceeds `cap` or the remaining bytes (checked before anything is
  // allocated), or when the bytes are not well-formed UTF-8.
  std::string readString(size_t cap = kDefaultStringCap);
  // A view of the next n bytes (empty and failed when fewer remain).
  std::span<const uint8_t> readBytes(size_t n);

  bool failed() const { return failed_; }
  void fail() { failed_ = true; }
  size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
  size_t position() const { return pos_; }
  bool atEnd() const { return pos_ == data_.size(); }
  bool finishedCleanly() const { return !failed_ && pos_ == data_.size(); }

 private:
  bool need(size_t n);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace valkor
