/*
 * Stores a text's value and tells the world's observers when it really changes.
 */
#include "engine/ui_text.h"

#include <algorithm>

#include "engine/world.h"

namespace valkor {

TextChanges& textChanges(World& w) { return w.state<TextChanges>(); }

void Text::setText(std::string value) {
  if (value == text_) return;
  std::string before = std::move(text_);
  text_ = std::move(value);
  // A template, or a text without a handle table, changes silently.
  if (!handleTable() || object().isTemplate()) return;
  textChanges(world()).subs.call(*this, before);
}

}  // namespace valkor
