#pragma once
// Decoding of downloaded and packaged pictures through stb_image, PNG and JPEG only. The size is
// read from the file's header before anything is decoded, so a picture that claims to be huge is
// refused without allocating its pixels.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace valkor {

struct DecodedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first
};

struct ImageLimits {
  static constexpr int kMaxSide = 4096;
  int maxWidth = kMaxSide;
  int maxHeight = kMaxSide;
};

// No value, and the reason in *error, for bytes that are empty, not a picture, larger than the
// limits, or that fail to decode.
std::optional<DecodedImage> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                        ImageLimits limits = {});
// A picture file, read whole (at most 4 MiB) and decoded as above.
std::optional<DecodedImage> loadImageFile(const std::filesystem::path& file,
                                          std::string* error = nullptr, ImageLimits limits = {});

}  // namespace valkor
