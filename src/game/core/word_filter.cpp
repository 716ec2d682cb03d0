/*
 * Searches text for listed words by folded code point, allowing gaps between their letters.
 * setList splits the list and marks it loaded; filter decodes and trims the content, then runs
 * each entry over the text as left by the entries before it, and encodes the result back to UTF-8.
 */
#include "game/core/word_filter.h"

#include "engine/utf8.h"

namespace valkor {

namespace {

// Upper case of the letters that have one in the common alphabets, for ordinal comparison.
char32_t fold(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // U+00F7 is the division sign, not a letter. U+00FF is left out too, as 32 below it lies U+00DF,
  // another lower-case letter.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  // Final sigma, U+03C2, stays as it is: 32 below it there is no letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 32;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;  // full-width Latin
  return c;
}

// The zero-width space U+200B is not among these, so trimming leaves it in place.
bool isSpace(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string removeAll(std::u32string s, const std::u32string& part) {
  // An empty part would be found at the same place forever.
  if (part.empty()) return s;
  // The search resumes where it erased and does not step back: taking "ab" out of "aabb" leaves
  // "ab".
  for (size_t at = s.find(part); at != std::u32string::npos; at = s.find(part, at)) s.erase(at, part.size());
  return s;
}

size_t findFolded(const std::u32string& text, char32_t c, size_t from) {
  char32_t f = fold(c);
  for (size_t i = from; i < text.size(); ++i)
    if (fold(text[i]) == f) return i;
  return std::u32string::npos;
}

}  // namespace

void WordFilter::setList(std::string_view text) {
  s_filters.clear();
  // Empty entries are kept: "a,,b" makes three and an empty text makes one. They count in size(),
  // while filter skips them.
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    s_filters.push_back(utf8::decode(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  loaded_ = true;
}

bool WordFilter::filter(std::string_view content, std::string& result, int filter_deep, bool check_only, bool bTrim,
                        std::string_view replace_str) const {
  std::u32string text = utf8::decode(content);
  if (bTrim) {
    size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    text = text.substr(b, e - b);
  }
  // Set before the list is checked, so the caller gets the trimmed content even when no list is
  // loaded or nothing matches.
  result = utf8::encode(text);
  if (!loaded_) return false;
  const size_t deep = filter_deep < 0 ? 0 : static_cast<size_t>(filter_deep);
  const std::u32string replacement = utf8::decode(replace_str);
  bool found = false;
  for (const std::u32string& entry : s_filters) {
    // The replacement text is taken out of the entry first: with "*", the entry "b*d" is searched
    // as "bd". An entry left empty has no first letter to look for and is skipped.
    const std::u32string w = removeAll(entry, replacement);
    if (w.empty()) continue;
    for (size_t from = 0;;) {
      size_t first = findFolded(text, w[0], from);
      if (first == std::u32string::npos) break;
      size_t last = first;
      bool whole = true;
      for (size_t k = 1; k < w.size(); ++k) {
        size_t at = findFolded(text, w[k], last + 1);
        // Neighbouring letters are 1 apart, so the depth counts the characters between them. With
        // depth 1, "b-a-d" matches "bad" (distances of 2), while "b--ad" does not (a distance of
        // 3).
        if (at == std::u32string::npos || at - last > deep + 1) {
          whole = false;
          break;
        }
        last = at;
      }
      if (!whole) break;
      if (check_only) return true;
      std::u32string copies;
      // One copy per character of the span, gaps included: "b-a-d" with "*" becomes five
      // asterisks.
      for (size_t i = first; i <= last; ++i) copies += replacement;
      text.replace(first, last - first + 1, copies);
      found = true;
      // Continuing behind the copies keeps this entry from matching inside its own replacement.
      from = first + copies.size();
    }
  }
  result = utf8::encode(text);
  return found;
}

}  // namespace valkor
