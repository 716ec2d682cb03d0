// Picture decoding: the size is checked from the header before any pixel is decoded.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>

#include "platform/image.h"
#include "support/http_server.h"

namespace valkor {
namespace {

// The PNG of a 1 x 1 picture whose header claims another size (the IHDR's width and height).
std::vector<uint8_t> claiming(uint32_t w, uint32_t h) {
  auto png = test::pngBytes(1, 1);
  auto put = [&](size_t at, uint32_t v) {
    // PNG stores numbers with the highest byte first: 4097 is 0x1001 and becomes 00 00 10 01.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
  // hence offset 16; the height comes 4 bytes later.
  put(16, w);
  put(20, h);
  return png;
}

// The PNG of a 1 x 1 picture whose data chunk claims to be `len` bytes long.
std::vector<uint8_t> longChunk(uint32_t len) {
  auto png = test::pngBytes(1, 1);
  const uint8_t idat[4] = {'I', 'D', 'A', 'T'};
  auto it = std::search(png.begin(), png.end(), idat, idat + 4);
  // A chunk's length is stored in the four bytes just before its type, so the write starts 4 bytes
  // ahead of the match.
  for (int i = 0; i < 4; ++i) *(it - 4 + i) = static_cast<uint8_t>(len >> (24 - 8 * i));
  return png;
}

TEST(Image, DecodesAPngToRgba) {
  auto img = decodeImage(test::pngBytes(3, 2, 0x10203040u));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 3);
  EXPECT_EQ(img->height, 2);
  // 3 x 2 pixels with four channels each make 24 bytes. The colour's highest byte, 0x10, is red
  // and its lowest, 0x40, is alpha.
  ASSERT_EQ(img->rgba.size(), 24u);
  EXPECT_EQ(img->rgba[0], 0x10);
  EXPECT_EQ(img->rgba[3], 0x40);
}

TEST(Image, DecodesAJpeg) {
  std::vector<uint8_t> pixels(5 * 3 * 3, 200), jpeg;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int n) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        // The writer may hand over its output in several pieces, so each is appended.
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
      },
      &jpeg, 5, 3, 3, pixels.data(), 90);
  auto img = decodeImage(jpeg);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 5);
  EXPECT_EQ(img->height, 3);
  // The source has three channels, 45 bytes, but the result is RGBA: 5 x 3 x 4 is 60.
  EXPECT_EQ(img->rgba.size(), 60u);
}

TEST(Image, RefusesWhatIsNotAKeepablePicture) {
  auto png = test::pngBytes(8, 8);
  // The signature and header chunk take 33 bytes, so 40 keeps a valid size and cuts into the next
  // chunk. The header check alone cannot refuse it.
  std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
  std::string html = "<html>not found</html>";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"html", std::vector<uint8_t>(html.begin(), html.end())},
      {"over 4096 wide", claiming(4097, 16)},
      {"over 4096 high", claiming(16, 4097)},
      {"huge", claiming(100000, 100000)},
      {"a chunk of 2 GiB in 70 bytes", longChunk(0x7ffffff0u)},
      {"a chunk longer than the file", longChunk(static_cast<uint32_t>(longChunk(0).size()))},
      {"truncated", truncated},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
      {"bmp", {'B', 'M', 0x3a, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}},
  };
  for (auto& c : cases) {
    std::string why;
    EXPECT_FALSE(decodeImage(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // 4096 itself is allowed; the limit refuses only what lies above it.
  EXPECT_TRUE(decodeImage(test::pngBytes(4096, 1)));
}

}  // namespace
}  // namespace valkor
