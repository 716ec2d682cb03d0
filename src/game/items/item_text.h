#pragma once
// The item-list text: four lists joined by "|" — ids, nums, numtags, shortcuts — each entry
// followed by ",". For example VK3,VK7,|1,5,|30,-1,|0,-1, and, for no stacks, "|||".

#include <string>
#include <string_view>
#include <vector>

namespace valkor {

struct ItemTextEntry {
  std::string id;
  int num = 0;
  int numtag = -1;
  int shortcut = -1;
};

// Reads the entries of a text with at least four parts; false (and nothing read) otherwise.
// Every non-empty id gives an entry. The lists may differ in length: an entry missing at an index
// gives num 0 (a stack that is skipped), numtag -1 and shortcut -1; an entry that is present but
// not a whole decimal integer counts as 0.
bool parseItemListText(std::string_view text, std::vector<ItemTextEntry>& out);

// The four lists of a text with at least four parts, split at "," (trailing empty entries kept).
// False when the text has fewer parts.
bool splitItemListText(std::string_view text, std::vector<std::string_view> lists[4]);

// One text from its entries, in order.
std::string itemListText(const std::vector<ItemTextEntry>& entries);

// A whole decimal integer; `fallback` for anything else.
int parseIntOr(std::string_view s, int fallback);

}  // namespace valkor
