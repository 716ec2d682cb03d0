#pragma once
// UTF-8 text: the one rule for what a character is, used wherever text is counted, cut or
// checked (wire strings, names, the player list).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace valkor::utf8 {

// Length of the well-formed sequence starting at p[0] (no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 when the bytes there are not one.
size_t sequenceLength(const uint8_t* p, size_t available);
inline size_t sequenceLength(std::string_view s, size_t at) {
  return sequenceLength(reinterpret_cast<const uint8_t*>(s.data()) + at, s.size() - at);
}
bool isWellFormed(std::string_view s);
// Characters (code points); a byte that starts no well-formed sequence counts as one.
size_t codePointCount(std::string_view s);
// The longest prefix of at most `maxBytes` bytes that does not end inside a character.
std::string_view prefix(std::string_view s, size_t maxBytes);

// The longest prefix of at most `maxCodePoints` characters (counted as codePointCount does).
std::string_view prefixCodePoints(std::string_view s, size_t maxCodePoints);
// The characters of `s` as code points; a byte that starts no well-formed sequence becomes
// U+FFFD. And code points back to UTF-8 (surrogates and values past U+10FFFF as U+FFFD).
std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);

// Outside text made safe to print as part of one line, the one escaping rule for everything the
// program prints: the C0 controls and DEL become \n, \r, \t or \xNN (so no carriage return, line
// break or escape sequence reaches the output), the C1 controls U+0080-U+009F become \u00NN, and a
// byte that starts no well-formed character becomes \xNN. With `quoted`, `"` and `\` are escaped
// as well, for a text printed inside double quotes. Other text is kept as it is.
void appendPrintable(std::string& out, std::string_view s, bool quoted = false);
std::string printable(std::string_view s);
// `s` with every byte that starts no well-formed character replaced by `replacement`, the way
// the wire writer sends it.
std::string replaceIllFormed(std::string_view s, char replacement = '?');

}  // namespace valkor::utf8
