/*
 * Converts between the inventory's item-list text and entry structs. Reading cuts the text at "|"
 * into four parallel lists, cuts those at ",", and joins the values that share an index into one
 * entry; writing appends to the four lists side by side.
 */
#include "game/items/item_text.h"

#include <charconv>

namespace valkor {

namespace {
// The pieces are views into s, so they must not outlive its text. "1,5," gives "1", "5" and an
// empty piece; an empty text gives one empty piece.
void split(std::string_view s, char sep, std::vector<std::string_view>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}
}  // namespace

int parseIntOr(std::string_view s, int fallback) {
  int v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // The p != e test refuses trailing characters: "12a" parses 12 but yields the fallback, as does
  // a number too large for int.
  if (ec != std::errc() || p != e || b == e) return fallback;
  return v;
}

bool splitItemListText(std::string_view text, std::vector<std::string_view> lists[4]) {
  std::vector<std::string_view> parts;
  split(text, '|', parts);
  if (parts.size() < 4) return false;
  for (int i = 0; i < 4; ++i) split(parts[static_cast<size_t>(i)], ',', lists[i]);
  return true;
}

bool parseItemListText(std::string_view text, std::vector<ItemTextEntry>& out) {
  out.clear();
  std::vector<std::string_view> lists[4];
  if (!splitItemListText(text, lists)) return false;
  auto at = [&](int list, size_t i, int missing) {
    const auto& l = lists[list];
    return i < l.size() ? parseIntOr(l[i], 0) : missing;
  };
  for (size_t i = 0; i < lists[0].size(); ++i) {
    // Skips the empty piece behind the last comma; i still advances, so the four lists stay
    // aligned.
    if (lists[0][i].empty()) continue;
    out.push_back({std::string(lists[0][i]), at(1, i, 0), at(2, i, -1), at(3, i, -1)});
  }
  return true;
}

std::string itemListText(const std::vector<ItemTextEntry>& entries) {
  std::string ids, nums, tags, shortcuts;
  for (const ItemTextEntry& e : entries) {
    ids += e.id + ",";
    nums += std::to_string(e.num) + ",";
    tags += std::to_string(e.numtag) + ",";
    shortcuts += std::to_string(e.shortcut) + ",";
  }
  return ids + "|" + nums + "|" + tags + "|" + shortcuts;
}

}  // namespace valkor
