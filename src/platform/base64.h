#pragma once
// Base64 of the standard alphabet with "=" padding. Decoding skips ASCII white space (line
// breaks of wrapped encoders) and rejects anything else that is not a well-formed encoding.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace valkor {

std::string base64Encode(std::span<const uint8_t> bytes);
inline std::string base64Encode(std::string_view text) {
  return base64Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
// No value for a text that is not Base64.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

}  // namespace valkor
