#include "game/core/timeline.h"

#include <algorithm>

namespace valkor {

void timeline(World& w, std::string_view kind, std::string_view text) { Timeline::of(w).emit(kind, text); }

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace valkor
