/*
 * Hands text events, tagged with a kind, synchronously to a world's subscribers in the order they
 * subscribed, and escapes text for quoting.
 */
#include "core/timeline.h"

#include <algorithm>

namespace valkor {

void Timeline::emit(std::string_view kind, std::string_view text) {
  for (size_t i = 0; i < subs_.size(); ++i) {
    // Copied before the call, since a subscriber that subscribes or unsubscribes changes subs_ and
    // could destroy the function being run.
    auto fn = subs_[i].fn;
    fn(kind, text);
  }
}

int Timeline::subscribe(Subscriber s) {
  subs_.push_back({nextId_, std::move(s)});
  return nextId_++;
}

void Timeline::unsubscribe(int id) {
  std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
}

void timeline(std::string_view kind, std::string_view text) {
  if (World* w = World::current()) Timeline::of(*w).emit(kind, text);
}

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
