#include "platform/image.h"

#include <algorithm>
#include <climits>
#include <fstream>

#include <stb_image.h>

namespace valkor {

namespace {
constexpr size_t kMaxFileBytes = 4u << 20;

// The decoder reads many formats; pictures from outside are taken only as PNG or JPEG, the two
// that advertisements, logos and packaged pictures come in, which keeps the rest of the decoder
// out of reach of downloaded bytes.
bool isPngOrJpeg(std::span<const uint8_t> b) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin())) return true;
  return b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

// A PNG whose chunks each fit inside the file. The decoder grows its buffer to a chunk's declared
// length before it reads the chunk, so a few bytes claiming a chunk of gigabytes would otherwise
// cost gigabytes.
bool pngChunksFit(std::span<const uint8_t> b) {
  if (b.size() < 8 || b[0] != 0x89) return true;  // not a PNG: nothing to walk
  size_t at = 8;
  while (at + 12 <= b.size()) {
    uint64_t len = (uint64_t{b[at]} << 24) | (uint64_t{b[at + 1]} << 16) | (uint64_t{b[at + 2]} << 8) | b[at + 3];
    if (len > b.size() - at - 12) return false;
    bool end = b[at + 4] == 'I' && b[at + 5] == 'E' && b[at + 6] == 'N' && b[at + 7] == 'D';
    at += 12 + static_cast<size_t>(len);
    if (end) return true;
  }
  return at == b.size();
}
}  // namespace

std::optional<DecodedImage> decodeImage(std::span<const uint8_t> bytes, std::string* error,
                                        ImageLimits limits) {
  auto fail = [&](std::string why) -> std::optional<DecodedImage> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("no image bytes");
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image too large");
  if (!isPngOrJpeg(bytes)) return fail("not a PNG or JPEG picture");
  if (!pngChunksFit(bytes)) return fail("a PNG chunk runs past the end of the file");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels))
    return fail(std::string("not a picture: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0) return fail("a picture without pixels");
  if (w > limits.maxWidth || h > limits.maxHeight)
    return fail("picture of " + std::to_string(w) + " x " + std::to_string(h) +
                " is larger than " + std::to_string(limits.maxWidth) + " x " +
                std::to_string(limits.maxHeight));
  int dw = 0, dh = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &dw, &dh, &channels, 4);
  if (!pixels) return fail(std::string("the picture does not decode: ") + stbi_failure_reason());
  DecodedImage out;
  if (dw != w || dh != h) {
    stbi_image_free(pixels);
    return fail("the picture's size changed while decoding");
  }
  out.width = dw;
  out.height = dh;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  stbi_image_free(pixels);
  return out;
}

std::optional<DecodedImage> loadImageFile(const std::filesystem::path& file, std::string* error,
                                          ImageLimits limits) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + file.string();
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  char buf[64 * 1024];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + in.gcount());
    if (bytes.size() > kMaxFileBytes) {
      if (error) *error = file.string() + " is larger than 4 MiB";
      return std::nullopt;
    }
  }
  return decodeImage(bytes, error, limits);
}

}  // namespace valkor
