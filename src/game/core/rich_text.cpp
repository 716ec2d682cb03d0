/*
 * Works byte by byte, which is enough for UTF-8 since '<' never occurs inside a multi-byte
 * character.
 */
#include "game/core/rich_text.h"

namespace valkor {

namespace {
constexpr std::string_view kZeroWidthSpace = "\u200B";
}

std::string escapeRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '<') out += kZeroWidthSpace;
  }
  return out;
}

std::string stripRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      // In "a<b>c<d" the tag "<b>" goes; the last "<" has no ">" after it, so it stays, followed
      // by the zero-width space.
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
      out += '<';
      out += kZeroWidthSpace;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace valkor
