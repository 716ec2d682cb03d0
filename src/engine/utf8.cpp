/*
 * Checks, counts, cuts and converts UTF-8 on one rule, sequenceLength, which validates a sequence
 * before its bytes are used. The other functions advance by the length it returns. Where it
 * returns 0, isWellFormed gives up and the other walks consume a single byte, so their loops move
 * on and each bad byte is handled by itself.
 */
#include "engine/utf8.h"

namespace valkor::utf8 {

size_t sequenceLength(const uint8_t* p, size_t available) {
  if (available == 0) return 0;
  uint8_t b0 = p[0];
  if (b0 < 0x80) return 1;
  size_t len;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // E0 followed by less than A0, or F0 by less than 90, would be overlong; ED followed by more
    // than 9F would be a surrogate, and F4 by more than 8F would pass U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end fails here, before its later bytes are read.
  if (available < len) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return len;
}

bool isWellFormed(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = sequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

size_t codePointCount(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    size_t n = sequenceLength(s, i);
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string_view prefix(std::string_view s, size_t maxBytes) {
  size_t end = 0;
  while (end < s.size()) {
    size_t n = sequenceLength(s, end);
    if (n == 0) n = 1;
    // For an "a" followed by a two-byte character and maxBytes 2, the end would reach 3, so only
    // the "a" is kept.
    if (end + n > maxBytes) break;
    end += n;
  }
  return s.substr(0, end);
}

std::string_view prefixCodePoints(std::string_view s, size_t maxCodePoints) {
  size_t end = 0;
  for (size_t count = 0; end < s.size() && count < maxCodePoints; ++count) {
    size_t n = sequenceLength(s, end);
    end += n == 0 ? 1 : n;
  }
  return s.substr(0, end);
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = sequenceLength(s, i);
    if (n == 0) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // Going through uint8_t keeps bytes from 0x80 up from being sign-extended where char is
    // signed.
    auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<uint8_t>(s[i + k])); };
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
    char32_t c = n == 1   ? b(0)
                 : n == 2 ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F)
                 : n == 3 ? ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)
                          : ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    // Replaced before the length is chosen, so it takes the three-byte branch and comes out as EF
    // BF BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void appendPrintable(std::string& out, std::string_view s, bool quoted) {
  static const char kHex[] = "0123456789abcdef";
  auto hex = [&](const char* prefix, unsigned v) {
    out += prefix;
    out += kHex[(v >> 4) & 0xF];
    out += kHex[v & 0xF];
  };
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = sequenceLength(s, i);
    if (n == 0) {
      hex("\\x", c);
      ++i;
      continue;
    }
    if (n == 1) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        hex("\\x", c);
      } else {
        if (quoted && (c == '"' || c == '\\')) out += '\\';
        out += static_cast<char>(c);
      }
    } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      hex("\\u00", static_cast<unsigned char>(s[i + 1]));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
}

std::string printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendPrintable(out, s);
  return out;
}

std::string replaceIllFormed(std::string_view s, char replacement) {
  std::string out;
  // One byte replaces one byte, so the result has exactly the length of the input.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = sequenceLength(s, i);
    if (n == 0) {
      out += replacement;
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace valkor::utf8
