/*
 * Converts between bytes and Base64 text, three bytes to four symbols of six bits. Both directions
 * collect bits in a 32-bit integer and rely on the same symbol order: the encoder indexes a table,
 * the decoder computes the position from character ranges. Decoding is a single pass that gives up
 * at the first character that breaks the form.
 */
#include "platform/base64.h"

namespace valkor {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Must agree with the order of kAlphabet. Characters outside it, "=" included, give -1.
int value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::string base64Encode(std::span<const uint8_t> in) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two symbols and "==", two give three symbols and "=". The single byte
  // 77 becomes 19 and 16, written "TQ==".
  if (size_t rest = in.size() - i) {
    uint32_t v = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int count = 0;    // symbols in the current group of four
  int padding = 0;  // "=" seen; only more padding and white space may follow
  for (char c : text) {
    if (isSpace(c)) continue;
    if (c == '=') {
      // Padding stands only in the last two places of a group that has at least two symbols.
      if (count + padding < 2) return std::nullopt;
      ++padding;
      if (count + padding > 4) return std::nullopt;
      continue;
    }
    if (padding) return std::nullopt;
    int v = value(c);
    if (v < 0) return std::nullopt;
    acc = acc << 6 | uint32_t(v);
    if (++count == 4) {
      out.push_back(uint8_t(acc >> 16));
      out.push_back(uint8_t(acc >> 8));
      out.push_back(uint8_t(acc));
      acc = 0;
      count = 0;
    }
  }
  if (padding) {
    if (count + padding != 4) return std::nullopt;
    // Two symbols carry 12 bits, the low 4 of them filler: "TQ==" gives 19 * 64 + 16 = 1232, and
    // 1232 >> 4 is 77. Three symbols carry 18 bits with 2 of filler.
    if (count == 2) {
      out.push_back(uint8_t(acc >> 4));
    } else {  // count == 3
      out.push_back(uint8_t(acc >> 10));
      out.push_back(uint8_t(acc >> 2));
    }
  } else if (count != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace valkor
