#pragma once
// A text of the retained interface. Changes go through setText so that observers (the HUD's
// timeline, a viewer) learn of every new value without polling.

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/graphic.h"
#include "engine/subscribers.h"

namespace valkor {

class Text;

// Per-world observers of text changes.
struct TextChanges {
  Subscribers<Text&, const std::string&> subs;  // the text, and its value before the change
  int subscribe(std::function<void(Text&, const std::string&)> fn) { return subs.add(std::move(fn)); }
  void unsubscribe(int id) { subs.remove(id); }
};
TextChanges& textChanges(World& w);

class Text : public Graphic {
  VALKOR_COMPONENT(Text, Graphic)

 public:
  const std::string& text() const { return text_; }
  void setText(std::string value);

 private:
  std::string text_;
};

}  // namespace valkor
