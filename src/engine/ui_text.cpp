#include "engine/ui_text.h"

#include <algorithm>

#include "engine/world.h"

namespace valkor {

int TextChanges::subscribe(std::function<void(Text&, const std::string&)> fn) {
  subs.push_back({nextId, std::move(fn)});
  return nextId++;
}

void TextChanges::unsubscribe(int id) {
  std::erase_if(subs, [id](const Sub& s) { return s.id == id; });
}

TextChanges& textChanges(World& w) { return w.state<TextChanges>(); }

void Text::setText(std::string value) {
  if (value == text_) return;
  std::string before = std::move(text_);
  text_ = std::move(value);
  if (!handleTable() || object().isTemplate()) return;
  auto subs = textChanges(world()).subs;
  for (auto& s : subs) s.fn(*this, before);
}

}  // namespace valkor
