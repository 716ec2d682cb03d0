/*
 * Checks base64 encoding against known pairs, then decoding back to the same bytes, and that the
 * decoder accepts line breaks but gives no result for other malformed text.
 */
#include <gtest/gtest.h>

#include "platform/base64.h"

namespace valkor {
namespace {

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(Base64, StandardVectorsRoundTrip) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
    auto d = base64Decode(encoded);
    ASSERT_TRUE(d) << encoded;
    EXPECT_EQ(text(*d), plain);
  }
  // Covers each byte value once, including zero and those above 127 that the text pairs leave out.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, LineBreaksOfWrappingEncodersAreSkipped) {
  auto d = base64Decode("Zm9v\nYmFy\r\n");
  ASSERT_TRUE(d);
  EXPECT_EQ(text(*d), "foobar");
}

TEST(Base64, GarbageIsRejected) {
  for (const char* bad : {"Z", "Zg", "Zg=", "Zg===", "Z===", "====", "=Zg=", "Zg=a", "Zg==Zg==",
                          "Zm9vY", "Zm9v!", "Zm9v-_", "\xff\xfe\xfd\xfc", "Zm\0v"})
    EXPECT_FALSE(base64Decode(bad)) << bad;
  // In the list above, "Zm\0v" is a plain C string and ends at "Zm". The explicit length of 4
  // makes the decoder see the zero byte itself.
  EXPECT_FALSE(base64Decode(std::string_view("Zm\0v", 4)));
}

}  // namespace
}  // namespace valkor
