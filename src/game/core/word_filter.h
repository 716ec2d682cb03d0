#pragma once
// A banned-word matcher (the player-name entry rejects names it finds). The list comes from one
// comma-separated text; entries are used as they stand, no trimming. Text is handled by code point.
// One list per world.

#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

namespace valkor {

class WordFilter {
 public:
  static WordFilter& of(World& w) { return w.state<WordFilter>(); }

  // Replaces the list with the entries of `text`, split at every comma.
  void setList(std::string_view text);
  bool hasList() const { return loaded_; }
  size_t size() const { return s_filters.size(); }

  // Looks for every entry in `content`: an entry's characters in order, case-insensitively, each
  // at most `filter_deep` characters after the previous one (a negative depth counts as 0). With
  // `check_only` the first find answers true and `result` is `content` (trimmed with `bTrim`).
  // Otherwise every find is replaced, first to last matched character with the gaps, by one
  // `replace_str` per character (an empty one deletes them), the search going on after the
  // replaced span; the answer is whether anything was replaced. Without a list: false.
  bool filter(std::string_view content, std::string& result, int filter_deep, bool check_only, bool bTrim,
              std::string_view replace_str) const;

 private:
  std::vector<std::u32string> s_filters;
  bool loaded_ = false;
};

}  // namespace valkor
