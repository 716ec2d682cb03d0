#include "net/transport.h"

#include <charconv>

namespace valkor {

namespace {

// Letters, digits, '.', '-' and '_' cover dotted addresses and host names.
bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

constexpr size_t kMaxHostLength = 253;

}  // namespace

std::optional<Address> Address::parse(std::string_view text) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (host.empty() || host.size() > kMaxHostLength) return std::nullopt;
  for (char c : host) {
    if (!isHostChar(c)) return std::nullopt;
  }
  // Digits only (no sign, no spaces), at most five of them, value up to 65535.
  if (port.empty() || port.size() > 5) return std::nullopt;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return std::nullopt;
  Address a;
  a.host = std::string(host);
  a.port = static_cast<uint16_t>(value);
  return a;
}

std::string Address::toString() const { return host + ":" + std::to_string(port); }

}  // namespace valkor
