/*
 * Pins the byte format shared by NetWriter and NetReader, and what the reader does with input it
 * refuses. The round-trip tests write values and read them back in the same order, because the
 * bytes carry no type tags that could reveal a mismatch. The rejection tests expect a zero, false
 * or empty value together with failed(), so a returned value alone does not tell success from
 * failure. Replaced global allocation operators feed a counter that the last test samples around a
 * single read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "net/wire.h"

// Counts heap allocations so that a test can show a read allocated nothing. The replacements
// pair malloc with free, which GCC cannot see through once it inlines them.
namespace {
// Atomic because the replaced operator new serves the whole process, so any thread may increment
// it.
std::atomic<uint64_t> gAllocations{0};
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t n) {
  ++gAllocations;
  // malloc(0) may return null, which would be taken for exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace valkor {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Wire, PackedBoundaries) {
  struct Case {
    uint32_t value;
    Bytes bytes;
  };
  // Seven bits go into each byte, lowest group first, and the high bit says that another byte
  // follows. 0x300 is 768: its low seven bits are 0, giving 0x80, and 768 >> 7 is 6, giving 0x06.
  // The values sit on both sides of each change in length that is tested, such as 127 and 128.
  const Case cases[] = {
      {0, {0x00}},
      {37, {0x25}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {0x300, {0x80, 0x06}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {0x80000000u, {0x80, 0x80, 0x80, 0x80, 0x08}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    NetWriter w;
    w.writePacked(c.value);
    EXPECT_EQ(w.data(), c.bytes);
    NetReader r(c.bytes);
    EXPECT_EQ(r.readPacked(), c.value);
    EXPECT_TRUE(r.finishedCleanly());
  }

  NetWriter w;
  w.writePackedSigned(-1);
  w.writePackedSigned(INT32_MIN);
  // Signed values are packed as their 32-bit two's complement pattern, without zigzag, so -1
  // becomes 0xFFFFFFFF and takes all five bytes. INT32_MIN is 0x80000000, whose only set bit lands
  // in the fifth byte as 0x08.
  EXPECT_EQ(w.data(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x80, 0x80, 0x80, 0x80, 0x08}));
  NetReader r(w.data());
  EXPECT_EQ(r.readPackedSigned(), -1);
  EXPECT_EQ(r.readPackedSigned(), INT32_MIN);
  EXPECT_TRUE(r.finishedCleanly());
}

TEST(Wire, MalformedPackedIsRejectedAndConsumesNothing) {
  const Bytes cases[] = {
      {},                                    // nothing there
      {0x80},                                // continuation with no next byte
      {0xFF, 0xFF, 0xFF, 0xFF, 0x10},        // fifth byte above 0x0F
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x00},  // a sixth byte
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    NetReader r(bytes);
    EXPECT_EQ(r.readPacked(), 0u);
    EXPECT_TRUE(r.failed());
    // The position stays at the start even where several bytes had to be examined before the value
    // could be refused.
    EXPECT_EQ(r.position(), 0u);
  }
}

TEST(Wire, PackedByteAcceptsUpTo255) {
  NetWriter w;
  w.writePackedByte(255);
  // 256 is a valid packed number (0x80 0x02) but does not fit a byte, so the second read must fail
  // rather than wrap to 0 unnoticed.
  w.writePacked(256);
  NetReader r(w.data());
  EXPECT_EQ(r.readPackedByte(), 255);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.readPackedByte(), 0);
  EXPECT_TRUE(r.failed());
}

TEST(Wire, FixedWidthLayouts) {
  NetWriter w;
  w.writeInt32(0x01020304);
  w.writeInt32(-2);
  w.writeFloat(1.0f);
  w.writeVec3({1.0f, -2.0f, 0.5f});
  w.writeQuat({0, 0, 0, 1});
  w.writeBool(true);
  w.writeBool(false);
  // Fields follow each other without padding or tags: 4 + 4 + 4 + 12 + 16 + 2 bytes, 42 in all.
  const Bytes expected = {
      0x04, 0x03, 0x02, 0x01,  // int32 little-endian
      0xFE, 0xFF, 0xFF, 0xFF,  // -2
      0x00, 0x00, 0x80, 0x3F,  // 1.0f
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // x y z
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x80, 0x3F,  // w last
      0x01, 0x00,
  };
  EXPECT_EQ(w.data(), expected);

  NetReader r(w.data());
  EXPECT_EQ(r.readInt32(), 0x01020304);
  EXPECT_EQ(r.readInt32(), -2);
  EXPECT_EQ(r.readFloat(), 1.0f);
  EXPECT_EQ(r.readVec3(), (vec3{1.0f, -2.0f, 0.5f}));
  EXPECT_EQ(r.readQuat(), (quat{0, 0, 0, 1}));
  EXPECT_TRUE(r.readBool());
  EXPECT_FALSE(r.readBool());
  EXPECT_TRUE(r.finishedCleanly());
}

TEST(Wire, BoolIsOnlyZeroOrOne) {
  // 2 is refused instead of being read as true, which leaves one encoding for each bool.
  const Bytes bytes = {0x02};
  NetReader r(bytes);
  EXPECT_FALSE(r.readBool());
  EXPECT_TRUE(r.failed());
}

TEST(Wire, FailureIsStickyAndYieldsZeroes) {
  // A truncated int32 followed by bytes that would otherwise decode.
  const Bytes bytes = {0x01, 0x02, 0x03};
  NetReader r(bytes);
  EXPECT_EQ(r.readInt32(), 0);
  EXPECT_TRUE(r.failed());
  // Three bytes were left unread, yet a failed reader reports none remaining, so a loop running on
  // remaining() ends.
  EXPECT_EQ(r.remaining(), 0u);
  // 0x01 would be a valid byte here; the earlier failure alone makes this and the following reads
  // return zero or empty.
  EXPECT_EQ(r.readU8(), 0);
  EXPECT_EQ(r.readPacked(), 0u);
  EXPECT_EQ(r.readString(), "");
  EXPECT_TRUE(r.readBytes(1).empty());
  EXPECT_TRUE(r.failed());
  EXPECT_FALSE(r.finishedCleanly());
}

TEST(Wire, FinishedCleanlyNeedsExactConsumption) {
  NetWriter w;
  w.writePacked(5);
  w.writeU8(9);
  NetReader partial(w.data());
  partial.readPacked();
  EXPECT_FALSE(partial.failed());
  // 5 packs into one byte, so the byte holding 9 is still unread. Not having failed is therefore
  // weaker than having finished cleanly.
  EXPECT_FALSE(partial.finishedCleanly());
  partial.readU8();
  EXPECT_TRUE(partial.finishedCleanly());

  NetReader bytes(w.data());
  EXPECT_EQ(bytes.readBytes(2).size(), 2u);
  EXPECT_TRUE(bytes.finishedCleanly());
  NetReader tooMany(w.data());
  EXPECT_TRUE(tooMany.readBytes(3).empty());
  EXPECT_TRUE(tooMany.failed());
}

TEST(Wire, StringRoundTrip) {
  NetWriter w;
  w.writeString("");
  w.writeString("h\xC3\xA9llo \xF0\x9F\x98\x80");
  NetReader r(w.data());
  EXPECT_EQ(r.readString(), "");
  EXPECT_EQ(r.readString(), "h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_TRUE(r.finishedCleanly());
}

TEST(Wire, WriterCutsAtCapOnCharacterBoundary) {
  struct Case {
    std::string in;
    size_t cap;
    std::string out;
  };
  // The cap counts bytes, not characters. With "a" plus a two-byte character and a cap of 2, only
  // one byte is left after "a", so the whole character is dropped rather than split.
  const Case cases[] = {
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},          // two-byte character does not fit
      {"\xE2\x82\xAC", 2, ""},        // three-byte character
      {"a\xF0\x9F\x98\x80", 4, "a"},  // four-byte character
      {"a\xF0\x9F\x98\x80", 5, "a\xF0\x9F\x98\x80"},
      {"a\377b", 16, "a?b"},         // a byte that is no UTF-8 goes as '?'
      {"\xE2\x82", 16, "??"},        // a truncated character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    NetWriter w;
    w.writeString(c.in, c.cap);
    NetReader r(w.data());
    // Reading with the writer's own cap shows that the cut text, including any '?' put in, is
    // within what the reader accepts.
    EXPECT_EQ(r.readString(c.cap), c.out);
    EXPECT_TRUE(r.finishedCleanly());
  }
}

TEST(Wire, ReaderRejectsBadStrings) {
  struct Case {
    const char* what;
    Bytes bytes;
    size_t cap;
  };
  // The first byte of each message is the packed string length in bytes. The later cases declare a
  // length that matches their data, so only the UTF-8 check can refuse them.
  const Case cases[] = {
      {"longer than cap", {0x03, 'a', 'b', 'c'}, 2},
      {"longer than the message", {0x04, 'a', 'b', 'c'}, 16},
      {"overlong encoding", {0x02, 0xC0, 0x80}, 16},
      {"surrogate", {0x03, 0xED, 0xA0, 0x80}, 16},
      {"lone continuation", {0x01, 0x80}, 16},
      {"truncated character", {0x02, 0xE2, 0x82}, 16},
      {"above U+10FFFF", {0x04, 0xF4, 0x90, 0x80, 0x80}, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NetReader r(c.bytes);
    EXPECT_EQ(r.readString(c.cap), "");
    EXPECT_TRUE(r.failed());
  }
}

TEST(Wire, HugeDeclaredStringFailsWithoutAllocating) {
  // The prefix decodes to 0xFFFFFFFF while two bytes follow. With SIZE_MAX as the cap, the refusal
  // has to come from comparing the length with the bytes left.
  const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'x', 'y'};
  NetReader r(bytes);
  // Both samples are taken right next to the read, because the EXPECT macros may allocate too.
  uint64_t before = gAllocations.load();
  std::string s = r.readString(SIZE_MAX);
  uint64_t after = gAllocations.load();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace valkor
